// GM051E: prepares the pair parameters of the model-05 electrolyte NRTL variant.
//
// s: the number of data sets S, read once and never written.
// Counts the species and writes the six size cells on every call; with S > 0 it then makes
// every pair symmetric in place, per data set: NRTL(3), the third value of each record of the
// binary NRTL block (slot 480, default 0.3; the other seven values and the diagonal records are
// never touched), and the GMENCN values of the packed pair block (slot 1459, default 0.2).
// Warnings "GM05    1E      " 1 to 8: negativity class 2, asymmetry class 3.
#pragma once

#include <cstdint>

namespace tobrix::enrtl {

void gm051e(const std::int64_t* s) noexcept;

} // namespace tobrix::enrtl
