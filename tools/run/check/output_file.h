// --output FILE: a report written to a temporary file beside FILE (created with O_EXCL, so no
// link can be followed) and renamed over FILE only once every byte is written and closed, so
// that FILE is either the whole report or what it was before.
#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace tobrix::check {

class OutputFile {
  public:
    // Throws std::runtime_error saying why the temporary file cannot be made.
    explicit OutputFile(const std::string& path);
    ~OutputFile(); // removes the temporary file unless commit() succeeded
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::ostream& stream() { return stream_; }
    // Flushes, closes and renames; returns what went wrong, or "".
    std::string commit();

  private:
    class Buffer : public std::streambuf {
      public:
        explicit Buffer(int fd) : fd_(fd) { setp(data_, data_ + sizeof data_); }
        int sync() override;
        int_type overflow(int_type c) override;
        int error = 0; // errno of the first failed write

      private:
        int fd_;
        char data_[1 << 16];
    };
    std::string path_, temporary_;
    int fd_ = -1;
    std::unique_ptr<Buffer> buffer_;
    std::ostream stream_;
    bool committed_ = false;
};

} // namespace tobrix::check
