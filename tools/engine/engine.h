// The engine of tobrix-run and every other front end: read a case, lay out the host state through
// the emulator, run the routines through a loaded library, infer where each value came from, and
// return one Result. It never prints and never exits; failures are BadInput and LoadFailure.
//
// The emulator's host state is process-global: one run at a time, on one thread. Each run resets
// it completely, so any number of runs may follow one another in a process.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/case_model.h"
#include "engine/errors.h"
#include "engine/library.h"
#include "engine/result.h"

namespace tobrix::engine {

struct RunOptions {
    // The built-in example shows whatever the library holds: a routine the library lacks is
    // reported as skipped. Otherwise it is a LoadFailure.
    bool skip_missing = false;
    // Overrides the case's gate policy.
    std::optional<GatePolicy> gate;
    // Called before each routine; what it throws stops the run (a front end's interrupt).
    std::function<void()> before_routine;
};

// Lays out and runs `c`. Throws LoadFailure for a routine the library lacks (unless skipped).
Result run_case(const Case& c, const Library& library, const RunOptions& options = {});

// The tool's version, the project's one version number ("0.1.0").
std::string_view tool_version();

} // namespace tobrix::engine
