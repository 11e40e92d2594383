/*
 * Appends each part to one temporary file and notes its offset and size, so that parts put in any
 * order can be copied out by index. An index must be below the count given to the constructor.
 */
#include "run/check/part_spool.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tobrix::check {

namespace {

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) +
                             " the temporary file of the output: " + std::strerror(errno));
}

} // namespace

PartSpool::PartSpool(std::size_t count) : file_(std::tmpfile()), extents_(count) {
    if (!file_) fail("cannot create");
}

PartSpool::~PartSpool() {
    std::fclose(file_);
}

void PartSpool::put(std::size_t k, const std::string& part) {
    // copy() moves the file position, so each write first seeks to the end.
    if (std::fseek(file_, end_, SEEK_SET) != 0 ||
        std::fwrite(part.data(), 1, part.size(), file_) != part.size())
        fail("cannot write");
    // Putting a part again leaves its earlier bytes unreferenced: 10 bytes, then 4 for the same k,
    // give the extent {10, 4}.
    extents_[k] = {end_, part.size()};
    end_ += static_cast<long>(part.size());
}

void PartSpool::copy(std::size_t k, std::ostream& out) {
    const Extent e = extents_[k];
    if (e.size == 0) return;
    if (std::fflush(file_) != 0 || std::fseek(file_, e.offset, SEEK_SET) != 0) fail("cannot read");
    char buffer[1 << 16];
    for (std::size_t left = e.size; left > 0;) {
        const std::size_t n = std::fread(buffer, 1, std::min(left, sizeof buffer), file_);
        if (n == 0) fail("cannot read");
        out.write(buffer, static_cast<std::streamsize>(n));
        left -= n;
    }
}

} // namespace tobrix::check
