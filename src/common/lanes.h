// Vectors of W words for the hot loops, in the compiler's vector extension: each operation
// becomes SSE2 instructions (W = 2) or AVX2 instructions (W = 4), whichever the function that
// holds it is compiled for. with_lanes() runs a loop body on the path that vector_isa selected,
// the AVX2 one compiled for AVX2 as a whole. Vectors are only ever held in locals and passed by
// reference, so no function's calling convention depends on the path.
#pragma once

#include <cstdint>

#include "common/vector_isa.h"

namespace tobrix::lanes {

template <int W> struct Lanes;
template <> struct Lanes<2> {
    typedef std::int64_t Words __attribute__((vector_size(16)));
    typedef double Reals __attribute__((vector_size(16)));
};
template <> struct Lanes<4> {
    typedef std::int64_t Words __attribute__((vector_size(32)));
    typedef double Reals __attribute__((vector_size(32)));
};

template <int W> using Words = typename Lanes<W>::Words;
template <int W> using Reals = typename Lanes<W>::Reals;

// W words from p on, copied as they are (p need not be aligned).
template <class V> [[gnu::always_inline]] inline void load(V& v, const std::int64_t* p) noexcept {
    __builtin_memcpy(&v, p, sizeof v);
}
template <class V> [[gnu::always_inline]] inline void store(std::int64_t* p, const V& v) noexcept {
    __builtin_memcpy(p, &v, sizeof v);
}

// All ones in the lanes that hold 0.0 or -0.0, else zero (a NaN is not zero). The comparison is
// the bit test of host::is_zero: the routines run with subnormals kept, never read as zero.
template <int W>
[[gnu::always_inline]] inline void zero_lanes(Words<W>& mask, const Words<W>& v) noexcept {
    mask = (Words<W>)((Reals<W>)v == Reals<W>{});
}

// yes in the lanes where mask is all ones, no where it is zero; the words are moved as bits.
template <int W>
[[gnu::always_inline]] inline void select(Words<W>& out, const Words<W>& mask, const Words<W>& yes,
                                          const Words<W>& no) noexcept {
    out = (yes & mask) | (no & ~mask);
}

// A W x W block of words, row r in rows[r], transposed in place.
template <int W> [[gnu::always_inline]] inline void transpose(Words<W> (&rows)[W]) noexcept {
    if constexpr (W == 2) {
        const Words<2> r0 = rows[0], r1 = rows[1];
        rows[0] = __builtin_shufflevector(r0, r1, 0, 2);
        rows[1] = __builtin_shufflevector(r0, r1, 1, 3);
    } else {
        const Words<4> t0 = __builtin_shufflevector(rows[0], rows[1], 0, 4, 2, 6),
                       t1 = __builtin_shufflevector(rows[0], rows[1], 1, 5, 3, 7),
                       t2 = __builtin_shufflevector(rows[2], rows[3], 0, 4, 2, 6),
                       t3 = __builtin_shufflevector(rows[2], rows[3], 1, 5, 3, 7);
        rows[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
        rows[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
        rows[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
        rows[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
    }
}

#if defined(__x86_64__)
template <class F> [[gnu::target("avx2"), gnu::flatten]] void on_avx2(F& f) noexcept {
    f.template operator()<4>();
}
#endif

// Calls f.template operator()<W>() with the lane count of the selected path.
template <class F> void with_lanes(F&& f) noexcept {
#if defined(__x86_64__)
    if (isa::selected() == isa::Isa::avx2) {
        on_avx2(f);
        return;
    }
#endif
    f.template operator()<2>();
}

} // namespace tobrix::lanes
