#include "run/html/page_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

namespace tobrix::run {

std::string write_page(const std::string& path, const std::string& page) {
    if (path == "-") {
        std::cout << page << std::flush;
        return std::cout ? "" : "cannot write to standard output";
    }
    const std::string partial = path + ".partial";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) return std::strerror(errno);
    out << page;
    out.close();
    std::error_code ec;
    if (!out) ec = std::error_code(errno, std::generic_category());
    if (!ec) std::filesystem::rename(partial, path, ec);
    if (!ec) return "";
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    return ec.message();
}

} // namespace tobrix::run
