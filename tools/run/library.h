// Loads libtobrix.so as a host does and finds its routines by name.
#pragma once

#include <cstdint>
#include <string>

namespace tobrix::run {

using ModelRoutine = void (*)(const std::int64_t*);

// A library that could not be loaded, or lacks a routine.
struct LoadFailure {
    std::string what;
};

class Library {
  public:
    // `path` empty: the library next to this program, else in the install layout's library
    // directory relative to it. Throws LoadFailure.
    explicit Library(std::string path);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    const std::string& path() const { return path_; }
    // nullptr when the library lacks the routine.
    ModelRoutine find(const std::string& name) const;
    std::string missing_reason(const std::string& name) const;

  private:
    std::string path_;
    void* handle_ = nullptr;
};

} // namespace tobrix::run
