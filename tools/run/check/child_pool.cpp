#include "child_pool.h"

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
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tobrix::check {

namespace {

using Clock = std::chrono::steady_clock;

struct Child {
    std::size_t index;
    pid_t pid;
    int fd;
    Clock::time_point start, deadline;
    std::string bytes;
};

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

[[noreturn]] void be_child(const Child& self, const std::vector<Child>& others, pid_t parent,
                           const std::function<std::string(std::size_t)>& work) {
    // A hung child must not outlive a parent that was interrupted.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(71);
    for (const Child& c : others) close(c.fd);
    int status = 0;
    try {
        status = write_all(self.fd, work(self.index)) ? 0 : 72;
    } catch (...) {
        status = 70;
    }
    // No destructors, no flushing of buffers the parent owns.
    _exit(status);
}

ChildEnding reap(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) fail("waitpid");
    if (WIFSIGNALED(status)) return {ChildEnding::Kind::Signalled, WTERMSIG(status)};
    return {ChildEnding::Kind::Exited, WEXITSTATUS(status)};
}

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

} // namespace

void run_in_children(std::size_t count, const PoolOptions& options,
                     const std::function<std::string(std::size_t)>& work,
                     const std::function<void(Finished&&)>& done,
                     const std::function<void()>& tick) {
    const std::size_t jobs = options.jobs < 1 ? 1 : options.jobs;
    const auto limit =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.timeout));
    const pid_t parent = getpid();
    std::vector<Child> running;
    std::size_t next = 0;
    auto last_tick = Clock::now();
    std::vector<pollfd> fds;
    std::vector<char> buffer(1 << 16);

    while (next < count || !running.empty()) {
        while (next < count && running.size() < jobs) {
            int pipe_fds[2];
            if (pipe2(pipe_fds, O_CLOEXEC) != 0) fail("pipe");
            std::cout.flush();
            std::cerr.flush();
            std::fflush(nullptr);
            const auto start = Clock::now();
            const pid_t pid = fork();
            if (pid < 0) fail("fork");
            if (pid == 0) {
                close(pipe_fds[0]);
                be_child({next, 0, pipe_fds[1], start, start, {}}, running, parent, work);
            }
            close(pipe_fds[1]);
            running.push_back({next, pid, pipe_fds[0], start, start + limit, {}});
            ++next;
        }

        auto wait_until = running.front().deadline;
        for (const Child& c : running) wait_until = std::min(wait_until, c.deadline);
        if (tick && options.tick > 0)
            wait_until =
                std::min(wait_until, last_tick + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(options.tick)));
        const auto now = Clock::now();
        const int wait_ms =
            wait_until <= now
                ? 0
                : static_cast<int>(
                      std::chrono::ceil<std::chrono::milliseconds>(wait_until - now).count());
        fds.clear();
        for (const Child& c : running) fds.push_back({c.fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), wait_ms) < 0 && errno != EINTR) fail("poll");

        for (std::size_t k = running.size(); k-- > 0;) {
            Child& c = running[k];
            bool ended = false;
            ChildEnding ending;
            if (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = read(c.fd, buffer.data(), buffer.size());
                if (n > 0) {
                    c.bytes.append(buffer.data(), static_cast<std::size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    ended = true;
                    ending = reap(c.pid);
                }
            }
            if (!ended && Clock::now() >= c.deadline) {
                kill(c.pid, SIGKILL);
                reap(c.pid);
                ended = true;
                ending = {ChildEnding::Kind::TimedOut, 0};
            }
            if (!ended) continue;
            close(c.fd);
            Finished f{c.index, std::move(c.bytes), ending, seconds_since(c.start)};
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(k));
            done(std::move(f));
        }
        if (tick && options.tick > 0 && seconds_since(last_tick) >= options.tick) {
            last_tick = Clock::now();
            tick();
        }
    }
}

} // namespace tobrix::check
