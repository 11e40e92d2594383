// Number renderings of the warnings, as a Fortran host prints them with G10.3, F10.4 and I3.
//
// Each function writes exactly its width of characters to out (no terminator). The renderings are
// exact (correctly rounded from the double's binary value), independent of the process's locale,
// and use no C library formatting.
#pragma once

#include <cstdint>

namespace tobrix::enrtl {

inline constexpr int kGeneralWidth = 10;
inline constexpr int kFixedWidth = 10;
inline constexpr int kSetWidth = 3;

// G10.3: three significant digits, fixed-point for 0.09995 <= |v| < 999.5 and for zero, else the
// exponent form 0.ddd E+xx (0.ddd+xxx for three-digit exponents). Rounds to nearest, ties to
// even. A NaN shows as "NaN", an infinity as "Infinity" or "-Infinity", right-justified; -0.0
// shows as " -0.00    ".
void format_general(double v, char* out) noexcept;

// F10.4: four decimals, right-justified; ten asterisks when it does not fit. Rounds to nearest,
// ties to even; a negative value that rounds to zero keeps its minus sign ("   -0.0000"). NaN and
// the infinities as in format_general.
void format_fixed(double v, char* out) noexcept;

// I3: right-justified decimal, a minus sign before a negative number; three asterisks when it
// does not fit (above 999 or below -99).
void format_set(std::int64_t n, char* out) noexcept;

} // namespace tobrix::enrtl
