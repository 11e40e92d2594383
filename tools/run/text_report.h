// The text report of a run: for each routine its warnings, every changed word, every pair and a
// summary, named in the case's terms.
#pragma once

#include <iosfwd>

#include "result.h"

namespace tobrix::run {

void print_text(const engine::Result& result, std::ostream& out);

} // namespace tobrix::run
