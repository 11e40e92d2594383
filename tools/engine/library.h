// Loads libtobrix.so as a host does (dlopen) and finds its routines by name. Any number of
// Library objects may exist; each holds its own handle.
#pragma once

#include <cstdint>
#include <string>

#include "engine/errors.h"

namespace tobrix::engine {

using ModelRoutine = void (*)(const std::int64_t*);

class Library {
  public:
    // Loads the library at `path` (a path without a slash is taken relative to the working
    // directory, never searched for). Throws LoadFailure.
    explicit Library(std::string path);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    const std::string& path() const { return path_; }
    // nullptr when the library lacks the routine.
    ModelRoutine find(const std::string& name) const;
    // The LoadFailure message for a routine that find() did not find.
    std::string missing_reason(const std::string& name) const;

  private:
    std::string path_;
    void* handle_ = nullptr;
};

} // namespace tobrix::engine
