// What the engine tests that run the library share: the source tree's files and the library built
// beside them (TOBRIX_SOURCE_DIR and TOBRIX_LIBRARY, set by the build).
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "engine/library.h"

namespace tobrix::engine_test {

// A file of the source tree, by its path from the root.
inline std::string read_file(const std::string& path) {
    std::ifstream in(std::string(TOBRIX_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline const engine::Library& library() {
    static const engine::Library lib(TOBRIX_LIBRARY);
    return lib;
}

} // namespace tobrix::engine_test
