#include "run/case_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/errors.h"

namespace tobrix::run {

std::string read_case_file(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw UnreadableCaseFile(path, "cannot read the case file: it is a directory", 0);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    if (in) all << in.rdbuf();
    if (!in || in.bad()) {
        const int error = errno;
        throw UnreadableCaseFile(
            path, std::string("cannot read the case file: ") + std::strerror(error), error);
    }
    return all.str();
}

} // namespace tobrix::run
