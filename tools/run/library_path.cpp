/*
 * Picks the library's path: a non-empty environment variable is returned without checking that the
 * file exists; otherwise the first existing candidate wins.
 */
#include "run/library_path.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/errors.h"

namespace tobrix::run {

std::string default_library_path() {
    if (const char* env = std::getenv("TOBRIX_LIBRARY"); env && *env) return env;
    std::error_code ec;
    // The link names the running executable, so the search does not depend on the current
    // directory.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) throw engine::LoadFailure("cannot find this program's directory: " + ec.message());
    const std::filesystem::path dir = self.parent_path();
    const std::filesystem::path candidates[] = {dir / TOBRIX_RUN_LIBRARY,
                                                dir / TOBRIX_RUN_LIBDIR / TOBRIX_RUN_LIBRARY};
    // With an error code, exists returns false instead of throwing, so a candidate that cannot be
    // examined is passed over.
    for (const auto& p : candidates)
        if (std::filesystem::exists(p, ec)) return p.lexically_normal().string();
    throw engine::LoadFailure("cannot find " TOBRIX_RUN_LIBRARY " in " + dir.string() + " or " +
                              (dir / TOBRIX_RUN_LIBDIR).lexically_normal().string() +
                              " (give it with --library PATH or $TOBRIX_LIBRARY)");
}

} // namespace tobrix::run
