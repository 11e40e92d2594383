// GM081E: prepares the pair parameters of the electrolyte NRTL model whose binary parameters
// are records of eight values per ordered component pair.
//
// s: the number of data sets S, read once and never written.
// Counts the species and writes the six size cells on every call; with S > 0 it then makes
// every pair symmetric in place, per data set: NRTL(3), the third value of each record of the
// binary NRTL block (slot 480, default 0.3; the other seven values and the diagonal records are
// never touched), and the GMELCN values of the packed pair block (slot 179, default 0.2). With
// debug switch 71 or 74 on, a kept 0.3 or 0.2 of phases 1 and 2 becomes 0.1 where the slot-360
// value of the partner of the designated component (phase 1) or of the molecule (phase 2) lies
// below the missing-value marker. Warnings "GM08    1       " 1 to 8, class 2.
#pragma once

#include <cstdint>

namespace tobrix::enrtl {

void gm081e(const std::int64_t* s) noexcept;

} // namespace tobrix::enrtl
