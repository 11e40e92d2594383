// Writing an output file safely: the bytes go into a new file in the target's directory, made so
// that nothing already there (a planted symbolic link, a FIFO, a device) is opened, and the file
// is renamed over the target only once it is whole. A target that exists and is not a regular
// file is refused, so the rename never replaces a link, a device or a directory.
#pragma once

#include <string>
#include <string_view>

#include "run/unique_fd.h"

namespace tobrix::run {

// Opens the directory `dir` for writing files into it with write_file_at; throws nothing: a
// closed descriptor and `error` set ("No such file or directory") when it cannot.
UniqueFd open_output_directory(const std::string& dir, std::string& error);

// Writes `bytes` as the file `name` (one path component) of the directory `dir_fd`, whole or not
// at all. Returns what went wrong ("it is not a regular file", "No space left on device"), or "".
std::string write_file_at(int dir_fd, const std::string& name, std::string_view bytes);

// The same for a path: its directory is opened first.
std::string write_file(const std::string& path, std::string_view bytes);

// Removes the temporaries write_file_at left in `dir_fd` (a process killed while writing).
void remove_temporaries(int dir_fd);

} // namespace tobrix::run
