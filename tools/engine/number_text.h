// How the engine and the reports write numbers: the shortest text that reads back to the same
// double.
#pragma once

#include <string>

#include "engine/element.h"

namespace tobrix::engine {

// "0.25", "-0.1", "1e-10", "nan", "inf"; "missing" for the marker.
std::string number_text(const Value& v);

} // namespace tobrix::engine
