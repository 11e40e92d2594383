/*
 * Routes std::cout through a buffer that writes to descriptor 1 itself and remembers the first
 * system error. check_standard_output must run before any output that is to be checked, and
 * finish_standard_output comes last because it closes the descriptor.
 */
#include "run/standard_output.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <streambuf>

#include <unistd.h>

namespace tobrix::run {

namespace {

class CheckedBuffer : public std::streambuf {
  public:
    CheckedBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }
    const std::string& error() const { return error_; }

  protected:
    // Draining empties the buffer, which makes room for the character that did not fit; an
    // end-of-file argument asks for the drain alone.
    int_type overflow(int_type ch) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }
    int sync() override { return drain() ? 0 : -1; }

  private:
    bool drain() {
        const char* at = pbase();
        while (error_.empty() && at < pptr()) {
            const ssize_t n = write(STDOUT_FILENO, at, static_cast<std::size_t>(pptr() - at));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0)
                error_ = std::strerror(errno);
            else
                at += n;
        }
        // The buffer is emptied even after a failure: the error is kept, and later output is
        // dropped without another write.
        setp(buffer_, buffer_ + sizeof buffer_);
        return error_.empty();
    }
    char buffer_[1 << 16];
    std::string error_;
};

CheckedBuffer& checked_buffer() {
    // Never destroyed: std::cout is flushed after every static object is gone.
    static CheckedBuffer* buffer = new CheckedBuffer;
    return *buffer;
}

} // namespace

void check_standard_output() {
    std::signal(SIGPIPE, SIG_IGN);
    std::cout.rdbuf(&checked_buffer());
}

std::string finish_standard_output() {
    std::cout.flush();
    // The recorded system error comes first because it says more than the stream's bare failure
    // state.
    if (!checked_buffer().error().empty()) return checked_buffer().error();
    if (!std::cout) return "cannot write";
    if (close(STDOUT_FILENO) != 0 && errno != EBADF) return std::strerror(errno);
    return "";
}

} // namespace tobrix::run
