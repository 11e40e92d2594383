// Model 05 set-up calls.
//
// s: the number of data sets, read once and never written.
// When the mode word is 100 nothing happens. Otherwise the routine's own mode cell is set (0 for
// GM05RK, 2 for GM05SR) and, for data sets 1..S, QANDU_GM05BB is called once per data set with
// the mode cell, the host's own component-count cell and the data set's sections of the charge
// block (slot 13, N words per data set), the three-word component block (slot 28, 3N words) and
// the one-word component block (slot 1451, N words), N read afresh before every data set. With
// N <= 0 the calls are still made, every section at its block's first word. Nothing the sibling
// returns or writes is read.
#pragma once

#include <cstdint>

namespace tobrix::enrtl {

void gm05rk(const std::int64_t* s) noexcept;
void gm05sr(const std::int64_t* s) noexcept;

} // namespace tobrix::enrtl
