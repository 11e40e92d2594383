/*
 * Replaces files by writing a uniquely named temporary beside the target and renaming it into
 * place. write_file splits a path, opens its directory and passes the descriptor to write_file_at,
 * so that the check, the creation, the rename and the cleanup all act on the same directory.
 * Failures come back as text taken from errno.
 */
#include "run/output_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tobrix::run {

namespace {

// Every temporary starts with this, so that an interrupted run's leftovers can be found.
constexpr std::string_view kTemporaryPrefix = ".tobrix-partial-";

std::string errno_text() {
    return std::strerror(errno);
}

// The process ID separates processes and the atomic counter separates calls; the random part is
// kept per thread, so its generator needs no lock.
std::string temporary_name() {
    static std::atomic<unsigned> counter{0};
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char name[64];
    std::snprintf(name, sizeof name, "%.*s%d-%u-%016llx", int(kTemporaryPrefix.size()),
                  kTemporaryPrefix.data(), int(getpid()), counter++,
                  static_cast<unsigned long long>(random()));
    return name;
}

// write may take only part of the bytes, so the loop drops what was accepted and goes on; an
// interrupted call is repeated.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

UniqueFd open_output_directory(const std::string& dir, std::string& error) {
    UniqueFd fd(open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    error = fd ? "" : errno_text();
    return fd;
}

std::string write_file_at(int dir_fd, const std::string& name, std::string_view bytes) {
    struct stat st;
    if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
        return "it is not a regular file";
    // A fresh name each time, created only if nothing has it, and never through a link.
    std::string temporary;
    UniqueFd fd;
    for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
        temporary = temporary_name();
        fd.reset(openat(dir_fd, temporary.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        // Only a name that is already taken is worth another attempt.
        if (!fd && errno != EEXIST) return errno_text();
    }
    if (!fd) return errno_text();
    std::string error;
    // Some file systems report a failed write only on close, so the close is checked before the
    // rename. The error text is taken before unlinkat can change errno.
    if (!write_all(fd.get(), bytes) || !fd.close()) error = errno_text();
    if (error.empty() && renameat(dir_fd, temporary.c_str(), dir_fd, name.c_str()) != 0)
        error = errno_text();
    if (!error.empty()) unlinkat(dir_fd, temporary.c_str(), 0);
    return error;
}

std::string write_file(const std::string& path, std::string_view bytes) {
    const std::size_t slash = path.rfind('/');
    // The slash stays in the directory part: "/a" gives "/" and "a", where an empty directory
    // would mean the current one.
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return "it is not a regular file";
    std::string error;
    const UniqueFd dir_fd = open_output_directory(dir, error);
    if (!dir_fd) return error;
    return write_file_at(dir_fd.get(), name, bytes);
}

void remove_temporaries(int dir_fd) {
    // closedir also closes the descriptor it was given, so a duplicate is used and the caller's
    // stays open.
    const int fd = dup(dir_fd);
    if (fd < 0) return;
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return;
    }
    // A duplicate shares its read position with the original, so an earlier listing could have
    // left it at the end.
    rewinddir(d);
    while (const dirent* e = readdir(d))
        if (std::string_view(e->d_name).starts_with(kTemporaryPrefix))
            unlinkat(dir_fd, e->d_name, 0);
    closedir(d);
}

} // namespace tobrix::run
