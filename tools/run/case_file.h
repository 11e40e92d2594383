// Reading a case file as tobrix-run and its check mode both do.
#pragma once

#include <string>

namespace tobrix::run {

// The whole text of the case file at `path`. Throws engine::BadInput naming the file when it is
// a directory or cannot be read.
std::string read_case_file(const std::string& path);

} // namespace tobrix::run
