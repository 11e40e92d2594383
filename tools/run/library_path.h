// Where tobrix-run finds libtobrix.so when --library does not say.
#pragma once

#include <string>

namespace tobrix::run {

// The library next to this program, else in the install layout's library directory relative to
// it. Throws engine::LoadFailure when neither exists.
std::string default_library_path();

} // namespace tobrix::run
