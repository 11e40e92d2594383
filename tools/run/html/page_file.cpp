#include "run/html/page_file.h"

#include <iostream>

#include "run/output_file.h"

namespace tobrix::run {

std::string write_page(const std::string& path, const std::string& page) {
    // Standard output is checked as a whole when the run ends.
    if (path == "-") {
        std::cout << page;
        return "";
    }
    return write_file(path, page);
}

} // namespace tobrix::run
