#include "run/check/child_pool.h"

#include "run/check/pool_worker.h"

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

namespace tobrix::check {

namespace {

using Clock = std::chrono::steady_clock;

struct Worker {
    pid_t pid = -1;
    int to = -1;   // indices to the worker
    int from = -1; // results from the worker
    bool busy = false;
    std::size_t index = 0; // the case it holds while busy
    Clock::time_point start;
    std::string bytes; // results not yet whole
};

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

void start_worker(Worker& w, const std::vector<Worker>& all, double timeout,
                  const std::function<std::string(std::size_t)>& work) {
    int down[2], up[2];
    if (pipe2(down, O_CLOEXEC) != 0) fail("pipe");
    if (pipe2(up, O_CLOEXEC) != 0) fail("pipe");
    std::vector<int> foreign{down[1], up[0]};
    for (const Worker& o : all)
        if (o.pid > 0) foreign.insert(foreign.end(), {o.to, o.from});
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) fail("fork");
    if (pid == 0) be_worker(parent, down[0], up[1], foreign, timeout, work);
    close(down[0]);
    close(up[1]);
    w = Worker{pid, down[1], up[0], false, 0, {}, {}};
}

void stop_worker(Worker& w) {
    if (w.to >= 0) close(w.to);
    close(w.from);
    int status = 0;
    while (waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    w.pid = -1;
}

// Hands every whole result in the worker's buffer to `done`; returns how many.
std::size_t take_results(Worker& w, const std::function<void(Finished&&)>& done) {
    std::size_t at = 0, taken = 0;
    while (w.bytes.size() - at >= sizeof(ResultHeader)) {
        ResultHeader h;
        std::memcpy(&h, w.bytes.data() + at, sizeof h);
        if (w.bytes.size() - at - sizeof h < h.length) break;
        Finished f{h.index,
                   w.bytes.substr(at + sizeof h, h.length),
                   {static_cast<ChildEnding::Kind>(h.kind), h.code},
                   h.seconds};
        at += sizeof h + h.length;
        w.busy = false;
        ++taken;
        done(std::move(f));
    }
    w.bytes.erase(0, at);
    return taken;
}

} // namespace

void run_in_children(std::size_t count, const PoolOptions& options,
                     const std::function<std::string(std::size_t)>& work,
                     const std::function<void(Finished&&)>& done,
                     const std::function<void()>& tick) {
    const std::size_t jobs = std::min<std::size_t>(options.jobs < 1 ? 1 : options.jobs, count);
    std::vector<Worker> workers(jobs);
    std::size_t next = 0, finished = 0;
    auto last_tick = Clock::now();
    std::vector<pollfd> fds(jobs);
    std::vector<char> buffer(1 << 16);
    try {
        for (Worker& w : workers) start_worker(w, workers, options.timeout, work);
        while (finished < count) {
            for (Worker& w : workers) {
                if (w.busy || next >= count) continue;
                const std::uint64_t index = next;
                if (!write_all(w.to, &index, sizeof index)) fail("worker");
                w.busy = true;
                w.index = next++;
                w.start = Clock::now();
            }
            if (next >= count)
                for (Worker& w : workers)
                    if (!w.busy && w.to >= 0) {
                        close(w.to); // no more work: the worker exits
                        w.to = -1;
                    }

            int wait_ms = -1;
            if (tick && options.tick > 0) {
                const auto left = last_tick +
                                  std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(options.tick)) -
                                  Clock::now();
                wait_ms = std::max<int>(
                    0,
                    static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
            }
            for (std::size_t k = 0; k < jobs; ++k)
                fds[k] = {workers[k].busy ? workers[k].from : -1, POLLIN, 0};
            if (poll(fds.data(), fds.size(), wait_ms) < 0 && errno != EINTR) fail("poll");

            for (std::size_t k = 0; k < jobs; ++k) {
                Worker& w = workers[k];
                if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = read(w.from, buffer.data(), buffer.size());
                if (n < 0 && errno == EINTR) continue;
                if (n > 0) {
                    w.bytes.append(buffer.data(), static_cast<std::size_t>(n));
                    finished += take_results(w, done);
                    continue;
                }
                // The worker itself died (it never should): its case is lost, and a fresh
                // worker takes the rest.
                Finished f{w.index,
                           {},
                           {ChildEnding::Kind::Exited, 0},
                           std::chrono::duration<double>(Clock::now() - w.start).count()};
                stop_worker(w);
                ++finished;
                done(std::move(f));
                if (next < count) start_worker(w, workers, options.timeout, work);
            }
            if (tick && options.tick > 0 &&
                std::chrono::duration<double>(Clock::now() - last_tick).count() >= options.tick) {
                last_tick = Clock::now();
                tick();
            }
        }
    } catch (...) {
        for (Worker& w : workers)
            if (w.pid > 0) kill(w.pid, SIGKILL);
        for (Worker& w : workers)
            if (w.pid > 0) stop_worker(w);
        throw;
    }
    for (Worker& w : workers)
        if (w.pid > 0) stop_worker(w);
}

} // namespace tobrix::check
