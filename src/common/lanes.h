// Vectors of W words for the hot loops, in the compiler's vector extension: each operation
// becomes SSE2 instructions (W = 2) or AVX2 instructions (W = 4), whichever the function that
// holds it is compiled for. with_lanes() runs a loop body on the path that vector_isa selected,
// the AVX2 one compiled for AVX2 as a whole. Vectors are only ever held in locals and passed by
// reference, so no function's calling convention depends on the path.
#pragma once

#include <cstdint>

#include "common/vector_isa.h"
#include "common/wrapping.h"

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

// Every lane holding v.
template <int W> [[gnu::always_inline]] inline void broadcast(Reals<W>& out, double v) noexcept {
    if constexpr (W == 2)
        out = Reals<2>{v, v};
    else
        out = Reals<4>{v, v, v, v};
}

// Lane q from p[first + q*step], with the positions' wrapping arithmetic: only those W words are
// read, and a step of 1 reads them as one load.
template <int W>
[[gnu::always_inline]] inline void gather(Words<W>& v, const std::int64_t* p, std::int64_t first,
                                          std::int64_t step) noexcept {
    if (step == 1) {
        load(v, p + first);
        return;
    }
    const auto at = [&](std::int64_t q) { return p[wrap::add(first, wrap::mul(q, step))]; };
    if constexpr (W == 2)
        v = Words<2>{at(0), at(1)};
    else
        v = Words<4>{at(0), at(1), at(2), at(3)};
}

// Lane q to p[first + q*step], lane 0 first; only those W words are written.
template <int W>
[[gnu::always_inline]] inline void scatter(std::int64_t* p, std::int64_t first, std::int64_t step,
                                           const Words<W>& v) noexcept {
    if (step == 1) {
        store(p + first, v);
        return;
    }
    const auto at = [&](std::int64_t q) -> std::int64_t& {
        return p[wrap::add(first, wrap::mul(q, step))];
    };
    at(0) = v[0];
    at(1) = v[1];
    if constexpr (W == 4) {
        at(2) = v[2];
        at(3) = v[3];
    }
}

// |v| lane by lane, the sign bit cleared as std::fabs clears it.
template <int W> [[gnu::always_inline]] inline void abs(Reals<W>& out, const Reals<W>& v) noexcept {
    out = (Reals<W>)((Words<W>)v & INT64_MAX);
}

// Some lane of the mask is all ones.
template <int W> [[gnu::always_inline]] inline bool any(const Words<W>& mask) noexcept {
#if defined(__x86_64__)
    if constexpr (W == 2) {
        return __builtin_ia32_movmskpd((Reals<2>)mask) != 0;
    } else {
        const Words<2> halves =
            __builtin_shufflevector(mask, mask, 0, 1) | __builtin_shufflevector(mask, mask, 2, 3);
        return __builtin_ia32_movmskpd((Reals<2>)halves) != 0;
    }
#else
    std::int64_t all = 0;
    for (int q = 0; q < W; ++q) all |= mask[q];
    return all != 0;
#endif
}

// Bit q set where lane q of the mask is all ones (the lanes are all ones or zero).
template <int W> [[gnu::always_inline]] inline unsigned bits(const Words<W>& mask) noexcept {
#if defined(__x86_64__)
    if constexpr (W == 2) {
        return static_cast<unsigned>(__builtin_ia32_movmskpd((Reals<2>)mask));
    } else {
        const Words<2> lo = __builtin_shufflevector(mask, mask, 0, 1),
                       hi = __builtin_shufflevector(mask, mask, 2, 3);
        return static_cast<unsigned>(__builtin_ia32_movmskpd((Reals<2>)lo)) |
               static_cast<unsigned>(__builtin_ia32_movmskpd((Reals<2>)hi)) << 2;
    }
#else
    unsigned out = 0;
    for (int q = 0; q < W; ++q) out |= static_cast<unsigned>(mask[q] & 1) << q;
    return out;
#endif
}

// All ones in the lanes that hold 0.0 or -0.0, else zero (a NaN is not zero): the test of
// host::is_zero, in two forms that give the same mask. zero_lanes compares the words as doubles,
// which is that bit test because the routines run with subnormals kept, never read as zero;
// zero_lanes_by_bits compares them as integers with the sign bit cleared. Each is used where it
// measured faster: the doubles' compare where the mask goes on to select words (the pair kernels:
// the integer form took GM18A at N = 12, S = 4 from 0.82 to 0.99 times the pass), the integers'
// where masks are weighted and merged as bits (GM18's rows: the doubles' form took N = 60 from 2.83
// to 2.94).
template <int W>
[[gnu::always_inline]] inline void zero_lanes(Words<W>& mask, const Words<W>& v) noexcept {
    mask = (Words<W>)((Reals<W>)v == Reals<W>{});
}
template <int W>
[[gnu::always_inline]] inline void zero_lanes_by_bits(Words<W>& mask, const Words<W>& v) noexcept {
    mask = (v & INT64_MAX) == Words<W>{};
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

// Bodies written once for one word and for W lanes: Of<T> names, for a word (std::int64_t) or a
// real (double), or W of them (Words<W>, Reals<W>), the type of the same lanes as words, as
// reals, and of a mask, the outcome of comparing them (bool, or all ones per lane in Words<W>).
// The helpers below take both; like the rest, they return vectors through references only.
template <class T> struct Of;
template <> struct Of<std::int64_t> {
    using Word = std::int64_t;
    using Real = double;
    using Mask = bool;
};
template <> struct Of<double> : Of<std::int64_t> {};
template <int W> struct OfLanes {
    using Word = Words<W>;
    using Real = Reals<W>;
    using Mask = Words<W>;
};
template <> struct Of<Words<2>> : OfLanes<2> {};
template <> struct Of<Reals<2>> : OfLanes<2> {};
template <> struct Of<Words<4>> : OfLanes<4> {};
template <> struct Of<Reals<4>> : OfLanes<4> {};
template <class T> using Mask = typename Of<T>::Mask;

// The words as reals, bit for bit.
[[gnu::always_inline]] inline void as_reals(double& out, std::int64_t w) noexcept {
    out = __builtin_bit_cast(double, w);
}
template <class V>
[[gnu::always_inline]] inline void as_reals(typename Of<V>::Real& out, const V& w) noexcept {
    out = (typename Of<V>::Real)w;
}

// |v|, the sign bit cleared as std::fabs clears it.
[[gnu::always_inline]] inline void magnitude(double& out, double v) noexcept {
    out = __builtin_fabs(v);
}
template <class R> [[gnu::always_inline]] inline void magnitude(R& out, const R& v) noexcept {
    abs<sizeof(R) / sizeof(double)>(out, v);
}

// The mask inverted.
[[gnu::always_inline]] inline void negate(bool& m) noexcept {
    m = !m;
}
template <class M> [[gnu::always_inline]] inline void negate(M& m) noexcept {
    m = ~m;
}

// a && b && c with every part evaluated, and one branch on the whole: left to itself the
// optimiser tests the parts one by one, each a branch on values as good as random.
[[gnu::always_inline]] inline void all_of(bool& out, bool a, bool b, bool c) noexcept {
    unsigned v = static_cast<unsigned>(a) & static_cast<unsigned>(b) & static_cast<unsigned>(c);
    asm("" : "+r"(v));
    out = v != 0;
}
template <class M>
[[gnu::always_inline]] inline void all_of(M& out, const M& a, const M& b, const M& c) noexcept {
    out = a & b & c;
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
