#include "run/check/child_pool.h"

#include "run/check/pool_worker.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run/unique_fd.h"

namespace tobrix::check {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// One worker process and the two pipes to it; killed and reaped when its owner gives it up.
class Worker {
  public:
    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker() { end(true); }

    // Throws std::runtime_error naming the call that failed.
    void start(const std::vector<Worker>& all, double timeout,
               const std::function<std::string(std::size_t)>& work) {
        int down[2], up[2];
        if (pipe2(down, O_CLOEXEC) != 0) fail("pipe2");
        run::UniqueFd down_read(down[0]), down_write(down[1]);
        if (pipe2(up, O_CLOEXEC) != 0) fail("pipe2");
        run::UniqueFd up_read(up[0]), up_write(up[1]);
        std::vector<int> foreign{down[1], up[0]};
        for (const Worker& o : all)
            if (o.pid_ > 0) foreign.insert(foreign.end(), {o.to_.get(), o.from_.get()});
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid < 0) fail("fork");
        if (pid == 0) be_worker(parent, down[0], up[1], foreign, timeout, work);
        pid_ = pid;
        to_ = std::move(down_write);
        from_ = std::move(up_read);
        busy_ = false;
        bytes_.clear();
    }

    // Closes the pipes and reaps the worker, killing it first when `kill`; how it ended.
    std::string end(bool kill) {
        if (pid_ <= 0) return "";
        to_.reset();
        from_.reset();
        if (kill) ::kill(pid_, SIGKILL);
        int status = 0;
        std::string how;
        while (waitpid(pid_, &status, 0) < 0)
            if (errno != EINTR) {
                how = std::string("waitpid: ") + std::strerror(errno);
                break;
            }
        if (how.empty()) how = wait_status_text(status);
        pid_ = -1;
        return how;
    }

    bool running() const { return pid_ > 0; }
    bool busy() const { return busy_; }
    std::size_t index() const { return index_; }
    int from() const { return from_.get(); }
    Clock::time_point started() const { return start_; }

    // Hands the worker a job; false when the worker is gone.
    bool give(std::size_t index) {
        const std::uint64_t i = index;
        if (!write_all(to_.get(), &i, sizeof i)) return false;
        busy_ = true;
        index_ = index;
        start_ = Clock::now();
        return true;
    }
    // No more jobs: the worker exits once it has reported the one it holds.
    void close_input() { to_.reset(); }
    bool has_input() const { return bool(to_); }

    // Adds what the worker sent and hands every whole result to `done`; returns how many.
    std::size_t take(const char* data, std::size_t size,
                     const std::function<void(Finished&&)>& done) {
        bytes_.append(data, size);
        std::size_t at = 0, taken = 0;
        while (bytes_.size() - at >= sizeof(ResultHeader)) {
            ResultHeader h;
            std::memcpy(&h, bytes_.data() + at, sizeof h);
            if (bytes_.size() - at - sizeof h < h.length) break;
            Finished f{h.index,
                       bytes_.substr(at + sizeof h, h.length),
                       {static_cast<ChildEnding::Kind>(h.kind), h.code},
                       h.seconds};
            at += sizeof h + h.length;
            busy_ = false;
            ++taken;
            done(std::move(f));
        }
        bytes_.erase(0, at);
        return taken;
    }

  private:
    pid_t pid_ = -1;
    run::UniqueFd to_;   // indices to the worker
    run::UniqueFd from_; // results from the worker
    bool busy_ = false;
    std::size_t index_ = 0; // the job it holds while busy
    Clock::time_point start_;
    std::string bytes_; // results not yet whole
};

// A worker that ends while idle must not end this process when it is handed a job.
class SigpipeIgnored {
  public:
    SigpipeIgnored() { sigaction(SIGPIPE, &ignore_, &old_); }
    ~SigpipeIgnored() { sigaction(SIGPIPE, &old_, nullptr); }
    SigpipeIgnored(const SigpipeIgnored&) = delete;
    SigpipeIgnored& operator=(const SigpipeIgnored&) = delete;

  private:
    struct sigaction ignore_ = [] {
        struct sigaction a = {};
        a.sa_handler = SIG_IGN;
        return a;
    }();
    struct sigaction old_ = {};
};

int wait_ms(const PoolOptions& options, bool ticking, Clock::time_point last_tick) {
    if (!ticking) return -1;
    const auto left = last_tick +
                      std::chrono::duration_cast<Clock::duration>(
                          std::chrono::duration<double>(std::min(options.tick, 3600.0))) -
                      Clock::now();
    return std::max<int>(
        0, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
}

} // namespace

bool run_in_children(std::size_t count, const PoolOptions& options,
                     const std::function<std::string(std::size_t)>& work,
                     const std::function<void(Finished&&)>& done,
                     const std::function<void()>& tick) {
    const std::size_t jobs = std::min<std::size_t>(options.jobs < 1 ? 1 : options.jobs, count);
    const bool ticking = tick && options.tick > 0;
    const auto stopped = [&] { return options.stop && *options.stop != 0; };
    const SigpipeIgnored sigpipe_ignored;
    // Destroyed on every way out: each worker is killed and reaped.
    std::vector<Worker> workers(jobs);
    std::size_t next = 0, finished = 0;
    auto last_tick = Clock::now();
    std::vector<pollfd> fds(jobs);
    std::vector<char> buffer(1 << 16);
    for (Worker& w : workers) w.start(workers, options.timeout, work);
    while (finished < count) {
        if (stopped()) return false;
        for (Worker& w : workers) {
            if (w.busy() || next >= count || !w.has_input()) continue;
            // A worker that is gone while idle (it never should be) is replaced once.
            if (!w.give(next)) {
                w.end(true);
                w.start(workers, options.timeout, work);
                if (!w.give(next)) fail("cannot hand a job to a worker");
            }
            ++next;
        }
        if (next >= count)
            for (Worker& w : workers)
                if (!w.busy()) w.close_input();

        for (std::size_t k = 0; k < jobs; ++k)
            fds[k] = {workers[k].busy() ? workers[k].from() : -1, POLLIN, 0};
        if (poll(fds.data(), fds.size(), wait_ms(options, ticking, last_tick)) < 0) {
            if (errno != EINTR) fail("poll");
            continue;
        }

        for (std::size_t k = 0; k < jobs; ++k) {
            Worker& w = workers[k];
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = read(w.from(), buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                finished += w.take(buffer.data(), static_cast<std::size_t>(n), done);
                continue;
            }
            // The worker itself ended (it never should): its job is lost, and a fresh worker
            // takes the rest.
            Finished f{w.index(),
                       n < 0 ? std::string("read: ") + std::strerror(errno) : std::string(),
                       {ChildEnding::Kind::WorkerLost, 0},
                       std::chrono::duration<double>(Clock::now() - w.started()).count()};
            const std::string how = w.end(true);
            if (f.bytes.empty()) f.bytes = how;
            ++finished;
            done(std::move(f));
            if (next < count) w.start(workers, options.timeout, work);
        }
        if (ticking &&
            std::chrono::duration<double>(Clock::now() - last_tick).count() >= options.tick) {
            last_tick = Clock::now();
            tick();
        }
    }
    for (Worker& w : workers) w.end(false);
    return true;
}

} // namespace tobrix::check
