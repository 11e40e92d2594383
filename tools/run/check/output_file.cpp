/*
 * Buffers a report and writes it to a temporary file, which takes the target's name in commit().
 * The first failed write is kept in the buffer's `error`, so commit() can report it even if more
 * output followed. Until commit() has succeeded, the destructor removes the temporary file.
 */
#include "output_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tobrix::check {

int OutputFile::Buffer::sync() {
    for (const char* p = pbase(); p < pptr();) {
        const ssize_t n = ::write(fd_, p, static_cast<std::size_t>(pptr() - p));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (!error) error = n < 0 ? errno : EIO;
            setp(data_, data_ + sizeof data_);
            return -1;
        }
        p += n;
    }
    setp(data_, data_ + sizeof data_);
    return 0;
}

// Once sync() has succeeded the buffer is empty, so c has room.
OutputFile::Buffer::int_type OutputFile::Buffer::overflow(int_type c) {
    if (sync() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

OutputFile::OutputFile(const std::string& path)
    : path_(path), temporary_(path + ".XXXXXX"), stream_(nullptr) {
    fd_ = mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0)
        throw std::runtime_error("cannot create a temporary file beside it: " +
                                 std::string(std::strerror(errno)));
    // Readable as a file created with open(2) and the umask would be.
    const mode_t mask = umask(0);
    // The mask can be read only by setting it, so it is put back at once; a mask of 022 gives mode
    // 0644.
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
    buffer_ = std::make_unique<Buffer>(fd_);
    // rdbuf() also clears the bad state that the null buffer left.
    stream_.rdbuf(buffer_.get());
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temporary_.c_str());
}

std::string OutputFile::commit() {
    stream_.flush();
    if (buffer_->error) return std::strerror(buffer_->error);
    if (!stream_) return "cannot write";
    // fd_ is cleared before the close, so the destructor does not close the descriptor again even
    // if this close fails.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return std::strerror(errno);
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) return std::strerror(errno);
    committed_ = true;
    return "";
}

} // namespace tobrix::check
