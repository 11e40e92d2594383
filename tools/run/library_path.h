// Where tobrix-run finds libtobrix.so when --library does not say.
#pragma once

#include <string>

namespace tobrix::run {

// $TOBRIX_LIBRARY when it is set and not empty (as the Python module reads it), else the library
// next to this program, else in the install layout's library directory relative to it. Throws
// engine::LoadFailure when none of them exists.
std::string default_library_path();

} // namespace tobrix::run
