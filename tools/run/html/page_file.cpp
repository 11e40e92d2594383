#include "run/html/page_file.h"

#include <iostream>

#include "run/output_file.h"

namespace tobrix::run {

std::string write_page(const std::string& path, const std::string& page) {
    if (path == "-") {
        std::cout << page << std::flush;
        return std::cout ? "" : "cannot write to standard output";
    }
    return write_file(path, page);
}

} // namespace tobrix::run
