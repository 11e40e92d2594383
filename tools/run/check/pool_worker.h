// One worker of the child pool: it takes case indices from the parent, forks a fresh child for
// each, enforces the time limit on it and sends back what the child wrote and how it ended.
// Forking from several workers at once is what lets the pool scale with -j: a single parent that
// forks and reaps every child is limited to a few thousand children a second.
#pragma once

#include "run/check/child_pool.h"

#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tobrix::check {

// What a worker writes to the parent after each child, followed by `length` bytes.
struct ResultHeader {
    std::uint64_t index;
    std::int32_t kind; // ChildEnding::Kind
    std::int32_t code;
    double seconds;
    std::uint64_t length;
};

// Reads 8-byte indices from `from_parent` until it is closed, runs each in a child of its own and
// writes a ResultHeader and the child's bytes to `to_parent`; then exits. `foreign` are the
// parent's descriptors for other workers, closed first so that their ends stay theirs.
[[noreturn]] void be_worker(pid_t parent, int from_parent, int to_parent,
                            const std::vector<int>& foreign, double timeout,
                            const std::function<std::string(std::size_t)>& work);

bool write_all(int fd, const void* data, std::size_t size);

// "signal 9 (Killed)" or "exit status 3", for a status from waitpid.
std::string wait_status_text(int status);

} // namespace tobrix::check
