// Reading a case file as tobrix-run and its check mode both do: never more than a set size, so
// that a huge file, /dev/zero or an endless pipe is refused instead of filling the memory.
#pragma once

#include <cstddef>
#include <string>

#include "engine/errors.h"

namespace tobrix::run {

// A case file that cannot be read; error() is the errno of the failure (0 for a directory, EFBIG
// for a file past the limit), for a front end that tells a missing file from a refused one.
class UnreadableCaseFile : public engine::BadInput {
  public:
    UnreadableCaseFile(const std::string& path, const std::string& problem, int error)
        : engine::BadInput(path, "", problem), error_(error) {}
    int error() const { return error_; }

  private:
    int error_;
};

// The most a case file may hold unless --max-case-size says otherwise.
inline constexpr std::size_t kMaxCaseBytes = std::size_t{256} << 20;

// The whole text of the case file at `path` ("-" is not special here). Throws UnreadableCaseFile
// naming the file when it is a directory, cannot be read, or holds more than `limit` bytes; the
// size of a regular file is checked before anything is read.
std::string read_case_file(const std::string& path, std::size_t limit = kMaxCaseBytes,
                           const char* what = "case file");

// The same from an open descriptor (standard input), named `source` in a refusal.
std::string read_case_stream(int fd, const std::string& source, std::size_t limit = kMaxCaseBytes);

// "--max-case-size MIB": the limit in bytes; throws engine::BadInput for anything but a whole
// number of MiB from 1 to 1048576.
std::size_t parse_case_size(const std::string& text);

} // namespace tobrix::run
