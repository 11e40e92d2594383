// A plain reference implementation of the library's ten routines, for the tests and the
// differential fuzz target only: never shipped, never linked into the library.
//
// Each routine is written straight from its rules, in the order they are stated, with the
// obvious loops: no tiles, no runs, no member lists, no branch-free choices. It has its own copy
// of the packed positions, of the warnings' gate call and printer call and of their renderer,
// and shares nothing with the library but the declarations of the host symbols. Where the
// library settles a case the rules leave open (an index number outside its kind's range, a
// missing estimation input, the rendering of a NaN), the reference does what the library's
// headers promise, and says so where it does it.
//
// The signatures are those of the exported routines: every argument by reference.
#pragma once

#include <cstdint>

namespace tobrix::reference {

void store2(const std::int64_t* mode, const std::int64_t* i, const std::int64_t* j,
            const std::int64_t* k, std::int64_t* result, const std::int64_t* nm,
            const std::int64_t* nc, const std::int64_t* na, const std::int64_t* r1,
            const std::int64_t* r2, const std::int64_t* r3) noexcept;

void gm081(const std::int64_t* s) noexcept;
void gm081e(const std::int64_t* s) noexcept;
void gm051e(const std::int64_t* s) noexcept;
void gm05rk(const std::int64_t* s) noexcept;
void gm05sr(const std::int64_t* s) noexcept;
void gm18(const std::int64_t* s) noexcept;
void gm18a(const std::int64_t* s) noexcept;
void gmsa81(const std::int64_t* s) noexcept;
void vaq003(const std::int64_t* s) noexcept;

} // namespace tobrix::reference
