// GM081: prepares the pair parameters of the first electrolyte NRTL model.
//
// s: the number of data sets S, read once and never written.
// Counts the molecules, cations and anions and writes the six size cells on every call; with
// S > 0 it then makes every pair symmetric in place, per data set: the GMELCM values of all
// component pairs (slot 178, N x N per data set, default 0.3) and the GMELCN values of the
// packed pair block (slot 179, default 0.2). Negative and disagreeing values are reported as
// warnings "GM08    1       " 1 to 8, class 2; they never change a value.
#pragma once

#include <cstdint>

namespace tobrix::enrtl {

void gm081(const std::int64_t* s) noexcept;

} // namespace tobrix::enrtl
