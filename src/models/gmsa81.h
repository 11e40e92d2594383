// GMSA81 defaults and physical constants.
//
// s: the number of data sets, read once and never written.
// On every call, before S is looked at: HOLVEN_MSDIEL word 0 = the permittivity of free space,
// word 1 = e / sqrt(word 0 * k) computed in double precision, HOLVEN_FRENE word 0 = N_A * pi / 6.
// Then, when S > 0, for every data set and component i, a word equal to the marker becomes:
//   slot 212 (N*s + i): 2e-10;
//   slot 213 (N*s + i): 2.0 * slot 364 element i, or stays missing when that is missing too;
//   slot 206 (N*s + i): 3e-12 when z_i > 0, else 0.0 (a NaN charge included);
//   slot 205 (5N*s + 5i, coefficient 0 only), only when z_i equals 0.0: 1.0.
// Pair blocks 204 and 207 (N^2*s + N*j + i) are made symmetric: for i < j the word at
// N^2*s + N*j + i takes precedence, the other side fills it when it is missing, and a pair
// missing on both sides becomes 0.0. Slots 13 and 364 are only read. Issues no message; a second
// call changes nothing in the store.
#pragma once

#include <cstdint>

namespace tobrix::models {

void gmsa81(const std::int64_t* s) noexcept;

} // namespace tobrix::models
