// Lays a checked case out in the host emulator: components, host settings, message gate and
// every parameter block.
#pragma once

#include <cstdint>
#include <vector>

#include "case_file.h"

namespace tobrix::run {

// What the gate was asked and what it answered, in call order.
struct GateAnswer {
    std::int64_t number, cls;
    std::string identifier; // the routine identifier, trailing blanks trimmed
    bool yes;
};

// Lays out `c` on a fresh emulator. Gate answers are appended to `answers` as the library asks.
void lay_out(const Case& c, std::vector<GateAnswer>& answers);

} // namespace tobrix::run
