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

// "GMELCM H2O / NA+, data set 1": what a warning is about.
std::string warning_subject(const engine::Warning& w);

// "molecule", "cation" or "anion": kinds follow the charge (0 a molecule, below 0 an anion).
const char* component_kind(double charge);

} // namespace tobrix::run
