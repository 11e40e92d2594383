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

// "molecule", "cation" or "anion": kinds follow the charge (0 a molecule, below 0 an anion).
const char* component_kind(double charge);

} // namespace tobrix::run
