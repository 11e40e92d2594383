// How the module becomes a host that libtobrix.so can be loaded into. The module links the host
// emulator as a shared library; Python loads the module with local binding, so the emulator's
// host symbols would stay invisible to libtobrix.so. make_host_symbols_global() re-opens the
// emulator with global binding, and the library is loaded afterwards.
#pragma once

#include <string>

namespace tobrix::python {

// Makes the emulator's symbols global, once. Throws std::runtime_error when the emulator is not a
// separate shared object (a second, static emulator would give a second host state).
void make_host_symbols_global();

// The library to load: `path` if given, else $TOBRIX_LIBRARY, else the library next to the module,
// else the one in the installed library directory. Throws engine::LoadFailure naming the places
// looked in.
std::string find_library(const std::string& path);

} // namespace tobrix::python
