/*
 * Reads a case from a path or an open descriptor under a byte limit, and reports a failed read as
 * an exception with a reason and an errno. Both ways in share one read loop, which returns its
 * message instead of throwing, because only its callers know the name to report.
 */
#include "run/case_file.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/errors.h"
#include "run/unique_fd.h"

namespace tobrix::run {

namespace {

std::string mib(std::size_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

std::string too_large(std::size_t limit, const char* what) {
    const bool case_file = std::strcmp(what, "case file") == 0;
    return std::string("cannot read the ") + what + ": larger than " + mib(limit) + ", the most " +
           (case_file ? "a case may have (--max-case-size raises it)"
                      : std::string("an ") + what + " may have");
}

// Reads to the end, refusing past `limit`; "" or why it failed, with its errno in `error`.
std::string read_all(int fd, std::size_t limit, std::string& text, const char* what, int& error) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // Copied before any string is built, since that may change errno. After a successful read
        // the value means nothing; callers use it only with a non-empty message.
        error = errno;
        if (n < 0) return std::string("cannot read the ") + what + ": " + std::strerror(error);
        if (n == 0) return "";
        error = EFBIG;
        // Checked before appending, so the text never outgrows the limit; exactly `limit` bytes
        // still pass.
        if (text.size() + static_cast<std::size_t>(n) > limit) return too_large(limit, what);
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace

std::string read_case_file(const std::string& path, std::size_t limit, const char* what) {
    const auto fail = [&](const std::string& why, int error) {
        throw UnreadableCaseFile(path, why, error);
    };
    const auto failed = [&] {
        const int error = errno;
        fail(std::string("cannot read the ") + what + ": " + std::strerror(error), error);
    };
    const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) failed();
    struct stat st;
    if (fstat(fd.get(), &st) != 0) failed();
    if (S_ISDIR(st.st_mode))
        fail(std::string("cannot read the ") + what + ": it is a directory", 0);
    std::string text;
    // Only a regular file has a size to check early. For pipes and devices, and for a file that
    // grows meanwhile, the count in read_all sets the bound.
    if (S_ISREG(st.st_mode)) {
        if (static_cast<std::size_t>(st.st_size) > limit) fail(too_large(limit, what), EFBIG);
        text.reserve(static_cast<std::size_t>(st.st_size));
    }
    int error = 0;
    if (const std::string why = read_all(fd.get(), limit, text, what, error); !why.empty())
        fail(why, error);
    return text;
}

std::string read_case_stream(int fd, const std::string& source, std::size_t limit) {
    std::string text;
    int error = 0;
    if (const std::string why = read_all(fd, limit, text, "case file", error); !why.empty())
        throw UnreadableCaseFile(source, why, error);
    return text;
}

std::size_t parse_case_size(const std::string& text) {
    std::size_t mib = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), mib);
    // from_chars accepts no leading blank or plus sign and reports overflow in ec; the pointer
    // test refuses a tail, as in "64x". The range test comes before the shift, which turns 64 into
    // 67108864.
    if (r.ec != std::errc{} || r.ptr != text.data() + text.size() || mib < 1 || mib > (1u << 20))
        throw engine::BadInput("--max-case-size", "",
                               "expected a whole number of MiB from 1 to 1048576, not " +
                                   engine::excerpt(text));
    return mib << 20;
}

} // namespace tobrix::run
