/*
 * Wraps a dlopen handle for the life of the object, so a routine from find() must not be called
 * after its Library is gone.
 */
#include "engine/library.h"

#include <dlfcn.h>

namespace tobrix::engine {

Library::Library(std::string path) : path_(std::move(path)) {
    if (path_.empty()) throw LoadFailure("no library path given");
    // A path without a slash would make the loader search its own directories instead.
    const std::string open = path_.find('/') == std::string::npos ? "./" + path_ : path_;
    // RTLD_NOW resolves undefined functions here, so one that cannot be resolved fails the load
    // and not a later call.
    handle_ = dlopen(open.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        throw LoadFailure("cannot load " + path_ + ": " + (why ? why : "unknown reason"));
    }
}

Library::~Library() {
    if (handle_) dlclose(handle_);
}

ModelRoutine Library::find(const std::string& name) const {
    // Drops any older error, so that the check below concerns this dlsym alone.
    dlerror();
    void* symbol = dlsym(handle_, name.c_str());
    return dlerror() ? nullptr : reinterpret_cast<ModelRoutine>(symbol);
}

std::string Library::missing_reason(const std::string& name) const {
    return path_ + " has no routine " + name;
}

} // namespace tobrix::engine
