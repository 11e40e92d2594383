// Runs jobs each in a child process of its own, several at once, so that a job that crashes or
// hangs takes nothing else down. The pool forks one worker per job from this process, and each
// worker forks the children for the jobs it is handed: whatever this process has loaded (the
// library, the case list) they have too, without loading it again.
#pragma once

#include <csignal>
#include <cstddef>
#include <functional>
#include <string>

namespace tobrix::check {

struct ChildEnding {
    enum class Kind {
        Exited,      // `code` is the exit status; 0 with the whole message read
        Signalled,   // `code` is the signal
        TimedOut,    // killed after the time limit
        OutOfMemory, // the work ran out of memory (std::bad_alloc)
        NotRun,      // the pool could not run it; Finished::bytes says why ("fork: ...")
        WorkerLost,  // the worker running it ended; Finished::bytes says how
    } kind = Kind::Exited;
    int code = 0;
};

struct Finished {
    std::size_t index;
    std::string bytes; // everything the child wrote back (for NotRun and WorkerLost, why)
    ChildEnding ending;
    double seconds; // from fork to reaping
};

struct PoolOptions {
    std::size_t jobs = 1; // children at once, at least 1
    double timeout = 60;  // seconds a child may run before it is killed (at most about 3 years)
    double tick = 0;      // call `tick` about this often (seconds) while waiting; 0 never
    // When this becomes nonzero (a signal handler sets it), the pool kills its workers and
    // returns; set by a handler, it is seen within `tick` seconds.
    const volatile std::sig_atomic_t* stop = nullptr;
};

// The exit status of a child whose work throws anything but std::bad_alloc.
inline constexpr int kWorkThrew = 70;

// For each index in [0, count), in order of index, forks a child that calls work(index) and
// hands the bytes it returns to the parent; `done` runs in the parent as each child ends, in the
// order they end. Returns false when `stop` ended the run early (the jobs not yet ended are not
// handed to `done`). Throws std::runtime_error when the pool itself cannot go on (a worker
// cannot be started, poll fails), after stopping every worker.
bool run_in_children(std::size_t count, const PoolOptions& options,
                     const std::function<std::string(std::size_t)>& work,
                     const std::function<void(Finished&&)>& done,
                     const std::function<void()>& tick = {});

} // namespace tobrix::check
