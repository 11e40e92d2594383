// Standard output with every write checked: a full disk or a closed pipe is an error the user
// is told about, never a report silently lost.
#pragma once

#include <string>

namespace tobrix::run {

// The exit code of a run whose output could not be written.
inline constexpr int kCannotWrite = 4;

// Makes std::cout write straight to descriptor 1 through a buffer that keeps the first error.
// SIGPIPE is ignored from then on: a closed pipe is that error (EPIPE), not the end of the
// process.
void check_standard_output();

// Flushes and closes standard output; "" or why a write failed ("No space left on device").
std::string finish_standard_output();

} // namespace tobrix::run
