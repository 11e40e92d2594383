// Reading a case file as tobrix-run and its check mode both do.
#pragma once

#include <string>

#include "engine/errors.h"

namespace tobrix::run {

// A case file that cannot be read; error() is the errno of the failure (0 for a directory), for a
// front end that tells a missing file from a refused one.
class UnreadableCaseFile : public engine::BadInput {
  public:
    UnreadableCaseFile(const std::string& path, const std::string& problem, int error)
        : engine::BadInput(path, "", problem), error_(error) {}
    int error() const { return error_; }

  private:
    int error_;
};

// The whole text of the case file at `path`. Throws UnreadableCaseFile naming the file when it is
// a directory or cannot be read.
std::string read_case_file(const std::string& path);

} // namespace tobrix::run
