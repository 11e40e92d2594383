// The text views of a run. Every view starts with the case line; each routine's summary is
// followed by how many lines each of its sections takes, so that a large case can be looked at
// part by part.
#pragma once

#include <iosfwd>

#include "engine/result.h"

namespace tobrix::run {

// --show changes, the default: the case's notes; for each routine its warnings, every changed
// word, every pair that did not stay unchanged, the sibling calls, its notes, the coverage of its
// pair blocks and a summary.
void print_text(const engine::Result& result, std::ostream& out);

// --show final: each pair block as it was left, as matrices of final values per data set.
void print_final(const engine::Result& result, std::ostream& out);

// --show coverage: for each routine and pair block, which pairs the case gave, pair by pair.
void print_coverage(const engine::Result& result, std::ostream& out);

// --summary: the case line and each routine's summary and section sizes.
void print_summary(const engine::Result& result, std::ostream& out);

} // namespace tobrix::run
