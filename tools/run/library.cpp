/*
 * Opens the model library with the dynamic loader and looks up its routines by symbol name. The
 * constructor either ends with an open handle or throws, and the destructor closes it, so a
 * pointer from find must not be called after the Library is gone.
 */
#include "library.h"

#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace tobrix::run {

namespace {

std::string default_path() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) throw LoadFailure{"cannot find this program's directory: " + ec.message()};
    const std::filesystem::path dir = self.parent_path();
    const std::filesystem::path candidates[] = {dir / TOBRIX_RUN_LIBRARY,
                                                dir / TOBRIX_RUN_LIBDIR / TOBRIX_RUN_LIBRARY};
    for (const auto& p : candidates)
        if (std::filesystem::exists(p, ec)) return p.lexically_normal().string();
    throw LoadFailure{"cannot find " TOBRIX_RUN_LIBRARY " in " + dir.string() + " or " +
                      (dir / TOBRIX_RUN_LIBDIR).lexically_normal().string() +
                      " (give it with --library PATH)"};
}

} // namespace

Library::Library(std::string path) : path_(path.empty() ? default_path() : std::move(path)) {
    // A path without a slash would make the loader search its own directories instead.
    const std::string open = path_.find('/') == std::string::npos ? "./" + path_ : path_;
    // RTLD_NOW makes an unresolved function fail here, with a message, and not in the middle of a
    // run; RTLD_LOCAL keeps the library's symbols from serving libraries loaded later.
    handle_ = dlopen(open.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        throw LoadFailure{"cannot load " + path_ + ": " + (why ? why : "unknown reason")};
    }
}

Library::~Library() {
    if (handle_) dlclose(handle_);
}

ModelRoutine Library::find(const std::string& name) const {
    // Clears any older error, so that the dlerror after dlsym speaks for this lookup alone.
    dlerror();
    void* symbol = dlsym(handle_, name.c_str());
    return dlerror() ? nullptr : reinterpret_cast<ModelRoutine>(symbol);
}

std::string Library::missing_reason(const std::string& name) const {
    return path_ + " has no routine " + name;
}

} // namespace tobrix::run
