#include "run/check/pool_worker.h"

#include <cerrno>
#include <chrono>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tobrix::check {

namespace {

using Clock = std::chrono::steady_clock;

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

[[noreturn]] void be_child(std::size_t index, int out, pid_t worker,
                           const std::function<std::string(std::size_t)>& work) {
    // A hung child must not outlive a worker that was stopped.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != worker) _exit(71);
    int status = 0;
    try {
        const std::string bytes = work(index);
        status = write_all(out, bytes.data(), bytes.size()) ? 0 : 72;
    } catch (...) {
        status = 70;
    }
    // No destructors, no flushing of buffers the parent owns.
    _exit(status);
}

ChildEnding reap(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return {ChildEnding::Kind::Exited, 73};
    if (WIFSIGNALED(status)) return {ChildEnding::Kind::Signalled, WTERMSIG(status)};
    return {ChildEnding::Kind::Exited, WEXITSTATUS(status)};
}

// Runs one case in a child and collects its bytes until it closes its pipe or runs out of time.
ChildEnding run_one(std::size_t index, int from_parent, int to_parent, double timeout,
                    const std::function<std::string(std::size_t)>& work, std::string& bytes) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {ChildEnding::Kind::Exited, 74};
    const pid_t self = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return {ChildEnding::Kind::Exited, 75};
    }
    if (pid == 0) {
        close(fds[0]);
        close(from_parent);
        close(to_parent);
        be_child(index, fds[1], self, work);
    }
    close(fds[1]);
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(timeout));
    char buffer[1 << 16];
    for (;;) {
        const auto now = Clock::now();
        if (now >= deadline) {
            kill(pid, SIGKILL);
            reap(pid);
            close(fds[0]);
            return {ChildEnding::Kind::TimedOut, 0};
        }
        pollfd p{fds[0], POLLIN, 0};
        const int wait_ms =
            static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
        if (poll(&p, 1, wait_ms) <= 0) continue;
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            bytes.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(fds[0]);
    return reap(pid);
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

void be_worker(pid_t parent, int from_parent, int to_parent, const std::vector<int>& foreign,
               double timeout, const std::function<std::string(std::size_t)>& work) {
    // A worker must not outlive a parent that was interrupted; its child then goes with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(71);
    for (int fd : foreign) close(fd);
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
