// The engine's own analysis of a run, beside the host's warnings: which direction of each pair
// the case typed, the notes (what the rules did to a typed value unasked) and the coverage of
// each pair block. It reads the case and the routine results and changes neither the run nor
// the store.
#pragma once

#include <vector>

#include "engine/case_model.h"
#include "engine/result.h"

namespace tobrix::engine {

// Fills the typed values of the pairs and changes of `rr`, and each pair's Typing.
void add_typing(const Case& c, RoutineResult& rr);

// Notes about the case alone: charges that are not whole numbers, the marker where it is an
// ordinary value, and typed values that none of the case's routines reads.
void add_case_notes(const Case& c, std::vector<Note>& out);

// Notes about one routine's run, once its warnings are tied to their pairs: typed values that
// count as not given and were replaced, conflicts that no warning reports, estimates not made.
void add_routine_notes(const RoutineInfo& r, const Case& c, const RoutineResult& rr,
                       std::vector<Note>& out);

// Which pairs of each pair block (and family) the routine visits, and which the case gave.
std::vector<Coverage> coverage_of(const Case& c, const RoutineResult& rr);

} // namespace tobrix::engine
