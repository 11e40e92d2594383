// Writing a page to its file: whole or not at all.
#pragma once

#include <string>

namespace tobrix::run {

// Writes `page` into a new file beside `path` and renames it over `path` once complete, so that a
// failed write never leaves half a page nor destroys an older one; a `path` that exists and is
// not a regular file is refused. "-" is standard output. Returns what went wrong ("No such file
// or directory"), or an empty string.
std::string write_page(const std::string& path, const std::string& page);

} // namespace tobrix::run
