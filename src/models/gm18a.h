// GM18A pair-parameter completion and estimation.
//
// s: the number of data sets, read once and never written. Nothing happens when S <= 0; N <= 0
// leaves every data set untouched.
// Pair blocks (slots 166, 167, 168, 169, 171; five coefficients per ordered pair): every pair
// i <= j, the diagonal included, is made symmetric with X(i, j, c) taking precedence; unless the
// mode word is 100 a zero there is first filled from the other side. Coefficient 0 of slot 166
// counts as zero when it equals the marker exactly.
// Estimate, in every mode, before a pair's coefficients: when X166(i, j, 0) and X166(j, i, 0)
// both equal the marker, X166(i, j, 0) becomes 0.0; if moreover z_i * z_j is not above -tol
// (slot 13 charges, tolerance; a NaN product is not above) and none of a_i, a_j (slot 165),
// b_i, b_j (slot 170) is missing, est = ((a_i + a_j) + b_i * b_j) * 1.35f + 0.15f, and
// X166(i, j, 0) = 0.3 * est, X167(i, j, 0) = 0.7 * est, whatever X167 held.
// Issues no message. A second call changes nothing unless the mode word is 100.
#pragma once

#include <cstdint>

namespace tobrix::models {

void gm18a(const std::int64_t* s) noexcept;

} // namespace tobrix::models
