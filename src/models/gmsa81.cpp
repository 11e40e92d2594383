#include "models/gmsa81.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/lanes.h"
#include "common/wrapping.h"
#include "host/branch_free.h"
#include "host/host.h"
#include "host/slots.h"
#include "models/tiles.h"

namespace tobrix::models {

namespace {

// The model's constants, as the sibling library expects them: e, k and N_A in the values the
// model was fitted with, pi = 3.141592654.
constexpr double kPermittivity = 8.841941281728557e-12; // 1e-9 / (36 pi), F/m
constexpr double kElementaryCharge = 1.6021e-19;        // C
constexpr double kBoltzmann = 1.38054e-23;              // J/K
constexpr double kAvogadroSixthPi = 3.153384098428013e+23;

constexpr double kDefault212 = 2e-10;
constexpr double kDefault206Cation = 3e-12;
constexpr double kDefault206Other = 0.0;
constexpr double kDefault205 = 1.0;
constexpr double kSource213Factor = 2.0;

constexpr std::array<std::int64_t, 2> kPairSlots{host::slot::gmsa81_pair_p,
                                                 host::slot::gmsa81_pair_q};

// yes where take holds, else no, without a branch: for one pair, or for W pairs lane by lane.
inline void pick(host::Word& out, bool take, host::Word yes, host::Word no) noexcept {
    out = host::choose(take, yes, no);
}
template <class V> inline void pick(V& out, const V& take, const V& yes, const V& no) noexcept {
    lanes::select<sizeof(V) / sizeof(host::Word)>(out, take, yes, no);
}

// The value both words of a pair take: a, or b when a is missing, or 0.0 when both are missing.
// V is host::Word for one pair, Words<W> for W pairs lane by lane.
template <class V>
[[gnu::always_inline]] inline void kept(V& out, const V& a, const V& b,
                                        const typename lanes::Of<V>::Real& marker) noexcept {
    typename lanes::Of<V>::Real r;
    lanes::as_reals(r, a);
    const lanes::Mask<V> a_missing = r == marker;
    V v;
    pick(v, a_missing, b, a);
    lanes::as_reals(r, v);
    const lanes::Mask<V> v_missing = r == marker;
    pick(out, v_missing, V{}, v);
}

void symmetrise(host::Block block, std::int64_t a, std::int64_t b, double marker) noexcept {
    host::Word v;
    kept(v, block.word(a), block.word(b), marker);
    block.set_word(a, v);
    block.set_word(b, v);
}

// The pairs of a W x W block above the diagonal, rows i0.. and columns j0.. (j0 >= i0 + W): the
// words of pair (i, j) at first + N*j + i lie in rows of the block's mirror image, so the block
// and its mirror image are read as W runs of W words each, the mirror image transposed, both
// words settled W pairs at a time by kept(), and written back the same way.
template <int W>
[[gnu::always_inline]] inline void symmetrise_block(host::Word* m, std::int64_t n, std::int64_t i0,
                                                    std::int64_t j0,
                                                    const lanes::Reals<W>& marked) noexcept {
    using namespace wrap;
    host::Word* const rows_a = m + add(mul(n, j0), i0); // a of pairs (i0.., j0 + r) in row r
    host::Word* const rows_b = m + add(mul(n, i0), j0); // b of pairs (i0 + r, j0..) in row r
    lanes::Words<W> a[W], b[W];
#pragma GCC unroll 4
    for (int r = 0; r < W; ++r) {
        lanes::load(a[r], rows_a + mul(n, r));
        lanes::load(b[r], rows_b + mul(n, r));
    }
    lanes::transpose<W>(a); // now a[r] holds a of pairs (i0 + r, j0..)
#pragma GCC unroll 4
    for (int r = 0; r < W; ++r) {
        kept(b[r], a[r], b[r], marked);
        lanes::store(rows_b + mul(n, r), b[r]);
    }
    lanes::transpose<W>(b);
#pragma GCC unroll 4
    for (int r = 0; r < W; ++r) lanes::store(rows_a + mul(n, r), b[r]);
}

// Every pair (i, j) of one data set's N x N matrix at `first`, element first + N*j + i. A pair
// with j < i is met a second time after (j, i) made both words equal, to a value other than the
// marker, so that visit changes nothing and only j >= i is visited. The pairs go in tiles of
// kTile values each of i and j, so that both sides of a tile's pairs stay in the first-level
// cache; in plain loop order one side walks down a column, a fresh cache line for every j.
// Within a tile, blocks of W x W pairs above the diagonal go W at a time; the diagonal blocks and
// the ragged edge of the matrix go one pair at a time. Each pair touches only its own two words,
// so the order changes nothing in the result.
constexpr std::int64_t kTile = 32;

// The pairs i in [i_lo, i_hi), j in [max(j_lo, i), j_hi), one at a time.
void symmetrise_pairs(host::Block block, std::int64_t n, std::int64_t first, std::int64_t i_lo,
                      std::int64_t i_hi, std::int64_t j_lo, std::int64_t j_hi,
                      double marker) noexcept {
    using namespace wrap;
    for (std::int64_t i = i_lo; i < i_hi; ++i)
        for (std::int64_t j = std::max(j_lo, i); j < j_hi; ++j)
            symmetrise(block, add(first, add(mul(n, j), i)), add(first, add(mul(n, i), j)), marker);
}

template <int W>
void symmetrise_all(host::Block block, std::int64_t n, std::int64_t first, double marker) noexcept {
    // Too small for a block above the diagonal.
    if (n < 2 * W) return symmetrise_pairs(block, n, first, 0, n, 0, n, marker);
    host::Word* const m = block.data() + first;
    lanes::Reals<W> marked;
    for (int l = 0; l < W; ++l) marked[l] = marker;
    for (std::int64_t ti = 0, i_end; ti < n; ti = i_end) {
        i_end = tile_end(ti, n, kTile);
        for (std::int64_t tj = ti, j_end; tj < n; tj = j_end) {
            j_end = tile_end(tj, n, kTile);
            for (std::int64_t i0 = ti; i0 < i_end; i0 += W) {
                const std::int64_t i_hi = std::min(i0 + W, i_end);
                std::int64_t j0 = tj;
                if (tj == ti) {
                    // The block on the diagonal.
                    symmetrise_pairs(block, n, first, i0, i_hi, i0, std::min(i0 + W, j_end),
                                     marker);
                    j0 = i0 + W;
                }
                if (i_hi - i0 == W)
                    for (; j_end - j0 >= W; j0 += W) symmetrise_block<W>(m, n, i0, j0, marked);
                symmetrise_pairs(block, n, first, i0, i_hi, j0, j_end, marker);
            }
        }
    }
}

} // namespace

void gmsa81(const std::int64_t* s) noexcept {
    host::set_permittivity(kPermittivity);
    host::set_reduced_charge(kElementaryCharge / std::sqrt(kPermittivity * kBoltzmann));
    host::set_avogadro_sixth_pi(kAvogadroSixthPi);

    const std::int64_t sets = *s;
    if (sets <= 0) return;
    const std::int64_t n = host::component_count();
    const double marker = host::marker();
    const host::Block charge = host::block(host::slot::charge);
    const host::Block source213 = host::block(host::slot::gmsa81_source_b);
    const host::Block b205 = host::block(host::slot::gmsa81_five_coefficient);
    const host::Block b206 = host::block(host::slot::gmsa81_component_c);
    const host::Block b212 = host::block(host::slot::gmsa81_component_a);
    const host::Block b213 = host::block(host::slot::gmsa81_component_b);
    const std::array<host::Block, 2> pairs{host::block(kPairSlots[0]), host::block(kPairSlots[1])};

    using namespace wrap;
    lanes::with_lanes([&]<int W>() noexcept {
        for (std::int64_t set = 0; set < sets; ++set) {
            const std::int64_t first = mul(n, set);
            for (std::int64_t i = 0; i < n; ++i) {
                const double z = charge.real(i);
                const std::int64_t e = add(first, i);
                if (b212.real(e) == marker) b212.set_real(e, kDefault212);
                if (b213.real(e) == marker) {
                    // Doubling a missing source would give a value that passes for a given one.
                    const double src = source213.real(i);
                    if (src != marker) b213.set_real(e, kSource213Factor * src);
                }
                if (b206.real(e) == marker)
                    b206.set_real(e, z > 0.0 ? kDefault206Cation : kDefault206Other);
                const std::int64_t e205 = mul(5, e);
                if (z == 0.0 && b205.real(e205) == marker) b205.set_real(e205, kDefault205);
            }
            for (const host::Block& block : pairs)
                symmetrise_all<W>(block, n, mul(mul(n, n), set), marker);
        }
    });
}

} // namespace tobrix::models
