#include "host_loading.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "engine/errors.h"
#include "tobrix_emu/emulator.h"

namespace tobrix::python {

namespace {

// The file of the shared object that holds `address`.
std::string object_file(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fname) return {};
    return info.dli_fname;
}

// Only its address matters: it lies in this module, so object_file gives the module's own path.
int in_this_module = 0;

} // namespace

void make_host_symbols_global() {
    // The static runs this once, even with concurrent callers; if it throws, the next call tries
    // again.
    static const bool done = [] {
        // The engine calls the emulator through these functions; where they resolve is the
        // emulator whose host state the engine lays out.
        const std::string emulator = object_file(reinterpret_cast<const void*>(&emu::reset));
        const std::string module = object_file(&in_this_module);
        if (emulator.empty() || emulator == module)
            throw std::runtime_error("the host emulator is linked into the tobrix module itself; "
                                     "it must be the shared libtobrix_emu.so");
        // RTLD_NOLOAD never maps a second copy, which would have its own host state; it only
        // promotes the loaded object to global visibility.
        if (!dlopen(emulator.c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NOLOAD)) {
            const char* why = dlerror();
            throw std::runtime_error("cannot make the host symbols of " + emulator +
                                     " global: " + (why ? why : "unknown reason"));
        }
        return true;
    }();
    (void)done;
}

// An explicit path wins, then a non-empty TOBRIX_LIBRARY; both are returned without checking that
// the file exists. Only then are the module's directory and the library directory searched, in
// that order.
std::string find_library(const std::string& path) {
    if (!path.empty()) return path;
    if (const char* env = std::getenv("TOBRIX_LIBRARY"); env && *env) return env;
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(object_file(&in_this_module)).parent_path();
    const fs::path candidates[] = {dir / TOBRIX_PYTHON_LIBRARY,
                                   (dir / TOBRIX_PYTHON_LIBDIR / TOBRIX_PYTHON_LIBRARY)};
    // With an error code, exists reports a failed lookup as false instead of throwing, so the
    // search moves on.
    std::error_code ec;
    for (const fs::path& p : candidates)
        if (fs::exists(p, ec)) return p.lexically_normal().string();
    throw engine::LoadFailure("cannot find " TOBRIX_PYTHON_LIBRARY " in " + dir.string() + " or " +
                              (dir / TOBRIX_PYTHON_LIBDIR).lexically_normal().string() +
                              " (set TOBRIX_LIBRARY or give library=PATH)");
}

} // namespace tobrix::python
