// How the reports name what a result holds, in the same words in every format.
#pragma once

#include <cstdint>
#include <string>

#include "engine/result.h"

namespace tobrix::run {

// "1 pair", "3 values".
std::string count_text(std::int64_t n, const char* noun);

// A changed word before or after the routine: a value for reals, else the integer.
std::string word_text(const engine::Change& ch, bool after);

// "3 pairs visited, 9 values changed, 2 warnings": what a routine did, as both reports count it.
std::string counts_text(const engine::Summary& s);

// "QANDU_GM05BB mode 0, N the host's count cell": a sibling call and the count it was given.
std::string sibling_call_text(const engine::SiblingCall& c);
// "charges at slot 13 element 0, three-word block at ..., one-word block at ...": what it was
// handed.
std::string sibling_blocks_text(const engine::SiblingCall& c);

// "GMELCM H2O / NA+, data set 1": what a warning is about.
std::string warning_subject(const engine::Warning& w);

// "GM081 message 4": a warning's routine and message number, which allow files and checks use.
std::string warning_heading(const engine::Warning& w);

// "FILE:12:5: conflict: MESSAGE", or "conflict: MESSAGE" when the place is unknown.
std::string note_text(const std::string& source, const engine::Note& n);

// "GMELCN: 12 of 18 molecule-electrolyte pairs given, 2 of them in both directions; 6 at 0.2".
std::string coverage_text(const engine::Coverage& c, std::int64_t data_sets);

// A direction k (0 or 1) of a pair's given value, with the source the case gave it, controls
// escaped: "0.1 [Smith 1998, table 3]", or "0.1".
std::string given_text(const engine::Pair& p, std::size_t k);

// "; typed in both directions, at 12:5 and 13:5": who typed a pair's values; empty for neither.
std::string typing_text(const engine::Pair& p);

// "molecule", "cation" or "anion": kinds follow the charge (0 a molecule, below 0 an anion).
const char* component_kind(double charge);

} // namespace tobrix::run
