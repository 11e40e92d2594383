// Runs jobs each in a child process of its own, several at once, so that a job that crashes or
// hangs takes nothing else down. The pool forks one worker per job from this process, and each
// worker forks the children for the jobs it is handed: whatever this process has loaded (the
// library, the case list) they have too, without loading it again.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace tobrix::check {

struct ChildEnding {
    enum class Kind {
        Exited,    // `code` is the exit status; 0 with the whole message read
        Signalled, // `code` is the signal
        TimedOut,  // killed after the time limit
    } kind = Kind::Exited;
    int code = 0;
};

struct Finished {
    std::size_t index;
    std::string bytes; // everything the child wrote back
    ChildEnding ending;
    double seconds; // from fork to reaping
};

struct PoolOptions {
    std::size_t jobs = 1; // children at once, at least 1
    double timeout = 60;  // seconds a child may run before it is killed
    double tick = 0;      // call `tick` about this often (seconds) while waiting; 0 never
};

// For each index in [0, count), in order of index, forks a child that calls work(index) and
// hands the bytes it returns to the parent; `done` runs in the parent as each child ends, in the
// order they end. A child whose work throws exits with status 70.
void run_in_children(std::size_t count, const PoolOptions& options,
                     const std::function<std::string(std::size_t)>& work,
                     const std::function<void(Finished&&)>& done,
                     const std::function<void()>& tick = {});

} // namespace tobrix::check
