// Lays a checked case out in the host emulator: components, host settings, message gate and
// every parameter block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/case_model.h"

namespace tobrix::engine {

// What the gate was asked and what it answered, in call order.
struct GateAnswer {
    std::int64_t number, cls;
    std::string identifier; // the routine identifier, trailing blanks trimmed
    bool yes;
};

// Resets the emulator completely and lays out `c` on it, answering the gate by `gate`. Gate
// answers are appended to `answers` as the library asks, until release_gate() is called.
void lay_out(const Case& c, const GatePolicy& gate, std::vector<GateAnswer>& answers);

// Points the gate back at a plain answer, so that nothing refers to `answers` any longer.
void release_gate();

} // namespace tobrix::engine
