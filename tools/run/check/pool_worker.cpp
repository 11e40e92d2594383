#include "run/check/pool_worker.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run/unique_fd.h"

namespace tobrix::check {

namespace {

using Clock = std::chrono::steady_clock;

// The status of a child whose work ran out of memory.
constexpr int kOutOfMemory = 76;
// A longer time limit than this is no limit: it keeps the deadline inside the clock's range.
constexpr double kLongestTimeout = 1e8;

// A pipe may deliver less than asked, so it reads on until size bytes are in. End of file and
// errors both give false, even after a partial read.
bool read_all(int fd, void* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, static_cast<char*>(data) + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string failed(const char* call) {
    return std::string(call) + ": " + std::strerror(errno);
}

[[noreturn]] void be_child(std::size_t index, int out, pid_t worker,
                           const std::function<std::string(std::size_t)>& work) {
    // A hung child must not outlive a worker that was stopped.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != worker) _exit(71);
    int status = 0;
    try {
        const std::string bytes = work(index);
        status = write_all(out, bytes.data(), bytes.size()) ? 0 : 72;
    } catch (const std::bad_alloc&) {
        status = kOutOfMemory;
    } catch (...) {
        status = kWorkThrew;
    }
    // No destructors, no flushing of buffers the parent owns.
    _exit(status);
}

// A child that runs one job: killed and reaped if its owner gives it up.
class JobChild {
  public:
    JobChild() = default;
    JobChild(const JobChild&) = delete;
    JobChild& operator=(const JobChild&) = delete;
    ~JobChild() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        int status;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }

    // Forks the child; "" or what failed.
    std::string start(std::size_t index, int from_parent, int to_parent,
                      const std::function<std::string(std::size_t)>& work) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return failed("pipe2");
        run::UniqueFd read_end(fds[0]), write_end(fds[1]);
        const pid_t self = getpid();
        const pid_t pid = fork();
        if (pid < 0) return failed("fork");
        if (pid == 0) {
            close(fds[0]);
            close(from_parent);
            close(to_parent);
            be_child(index, fds[1], self, work);
        }
        pid_ = pid;
        out_ = std::move(read_end);
        return "";
    }

    int out() const { return out_.get(); }

    // Waits for the child to end; "" and its ending, or what failed.
    std::string reap(ChildEnding& ending) {
        out_.reset();
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0)
            if (errno != EINTR) return failed("waitpid");
        pid_ = -1;
        if (WIFSIGNALED(status))
            ending = {ChildEnding::Kind::Signalled, WTERMSIG(status)};
        else if (WEXITSTATUS(status) == kOutOfMemory)
            ending = {ChildEnding::Kind::OutOfMemory, 0};
        else
            ending = {ChildEnding::Kind::Exited, WEXITSTATUS(status)};
        return "";
    }

    // Kills the child at its time limit.
    std::string stop(ChildEnding& ending) {
        kill(pid_, SIGKILL);
        const std::string why = reap(ending);
        ending = {ChildEnding::Kind::TimedOut, 0};
        return why;
    }

  private:
    pid_t pid_ = -1;
    run::UniqueFd out_;
};

// Runs one case in a child and collects its bytes until it closes its pipe or runs out of time.
// A failure of this worker's own calls is the ending NotRun, with `bytes` saying what failed.
ChildEnding run_one(std::size_t index, int from_parent, int to_parent, double timeout,
                    const std::function<std::string(std::size_t)>& work, std::string& bytes) {
    const auto not_run = [&](std::string why) {
        bytes = std::move(why);
        return ChildEnding{ChildEnding::Kind::NotRun, 0};
    };
    JobChild child;
    if (std::string why = child.start(index, from_parent, to_parent, work); !why.empty())
        return not_run(why);
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(timeout));
    char buffer[1 << 16];
    ChildEnding ending;
    for (;;) {
        const auto now = Clock::now();
        if (now >= deadline) {
            bytes.clear();
            const std::string why = child.stop(ending);
            return why.empty() ? ending : not_run(why);
        }
        pollfd p{child.out(), POLLIN, 0};
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        const int wait_ms = static_cast<int>(std::min<decltype(left)>(left, 3600 * 1000));
        const int ready = poll(&p, 1, wait_ms);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return not_run(failed("poll"));
        if (ready == 0) continue;
        const ssize_t n = read(child.out(), buffer, sizeof buffer);
        if (n > 0)
            bytes.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0)
            break;
        else if (errno != EINTR)
            return not_run(failed("read"));
    }
    const std::string why = child.reap(ending);
    return why.empty() ? ending : not_run(why);
}

} // namespace

bool write_all(int fd, const void* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, static_cast<const char*>(data) + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string wait_status_text(int status) {
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) +
               ")";
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

void be_worker(pid_t parent, int from_parent, int to_parent, const std::vector<int>& foreign,
               double timeout, const std::function<std::string(std::size_t)>& work) {
    // A worker must not outlive a parent that was interrupted; its child then goes with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(71);
    // The parent alone answers an interrupt (it stops the workers): a Ctrl-C that reaches the
    // whole process group must not end a case half-way as though it had crashed.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGTERM, SIG_IGN);
    for (int fd : foreign) close(fd);
    if (!(timeout > 0 && timeout < kLongestTimeout)) timeout = kLongestTimeout;
    std::uint64_t index = 0;
    while (read_all(from_parent, &index, sizeof index)) {
        const auto start = Clock::now();
        std::string bytes;
        const ChildEnding ending = run_one(index, from_parent, to_parent, timeout, work, bytes);
        const ResultHeader h{index, static_cast<std::int32_t>(ending.kind), ending.code,
                             std::chrono::duration<double>(Clock::now() - start).count(),
                             bytes.size()};
        if (!write_all(to_parent, &h, sizeof h) ||
            !write_all(to_parent, bytes.data(), bytes.size()))
            _exit(72);
    }
    _exit(0);
}

} // namespace tobrix::check
