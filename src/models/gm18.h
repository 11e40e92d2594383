// GM18 pair-parameter completion.
//
// s: the number of data sets, read once and never written. Nothing happens when S <= 0 or N <= 0.
// Pair blocks (slots 188, 189, 190, 191, 194, 192; five coefficients per ordered pair): made
// symmetric off the diagonal, the word whose first index is the smaller component taking
// precedence. Unless the mode word is 100, a zero there is first filled from the other side;
// coefficient 0 of slots 188 and 194 counts as zero when it is at or above the marker. Diagonal
// words are neither read nor written.
// Triple blocks (slots 193, 778, 779, 780, 781; element N^3*s + x + N*y + N^2*z): for every
// i <= j <= k whose six permutation words are neither all zero nor all non-zero, the first
// non-zero one in the order (k,i,j), (k,j,i), (i,j,k), (i,k,j), (j,i,k), (j,k,i) is copied to
// all six, word for word. A NaN counts as non-zero, -0.0 as zero. In every mode.
// Issues no message; a second call with the same mode word changes nothing.
#pragma once

#include <cstdint>

namespace tobrix::models {

void gm18(const std::int64_t* s) noexcept;

} // namespace tobrix::models
