#include "models/gm18.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "common/lanes.h"
#include "common/wrapping.h"
#include "host/branch_free.h"
#include "host/host.h"
#include "host/slots.h"
#include "models/pair_fill.h"
#include "models/tiles.h"

namespace tobrix::models {

namespace {

// Coefficient 0 of the first and the fifth (slots 188 and 194) is tested against the marker.
constexpr std::array<PairSlot, 6> kPairSlots{{{host::slot::gm18_pairs[0], true},
                                              {host::slot::gm18_pairs[1], false},
                                              {host::slot::gm18_pairs[2], false},
                                              {host::slot::gm18_pairs[3], false},
                                              {host::slot::gm18_pairs[4], true},
                                              {host::slot::gm18_pairs[5], false}}};
constexpr PairRule kPairRule{MarkerTest::at_or_above, false};
constexpr std::array<std::int64_t, 5> kTripleSlots = host::slot::gm18_triples;

// Given: anything but 0.0 and -0.0 (a NaN is given).
inline bool given(host::Word w) noexcept {
    return !host::is_zero(w);
}

// One triple i < j < k of one block, at its six positions in the order of the rule: unless all
// six are given or none is, the first given one goes to all six.
inline void complete_triple(host::Word* b, std::int64_t e1, std::int64_t e2, std::int64_t e3,
                            std::int64_t e4, std::int64_t e5, std::int64_t e6) noexcept {
    const host::Word v1 = b[e1], v2 = b[e2], v3 = b[e3], v4 = b[e4], v5 = b[e5], v6 = b[e6];
    const bool g1 = given(v1), g2 = given(v2), g3 = given(v3), g4 = given(v4), g5 = given(v5),
               g6 = given(v6);
    if (!(g1 | g2 | g3 | g4 | g5 | g6) || (g1 & g2 & g3 & g4 & g5 & g6)) return;
    host::Word first = v6;
    first = g5 ? v5 : first;
    first = g4 ? v4 : first;
    first = g3 ? v3 : first;
    first = g2 ? v2 : first;
    first = g1 ? v1 : first;
    b[e1] = first;
    b[e2] = first;
    b[e3] = first;
    b[e4] = first;
    b[e5] = first;
    b[e6] = first;
}

// A triple with two equal indices has three distinct positions, each met twice in the order of
// the rule; e1, e2, e3 are the first three distinct ones in that order. The same rule on them.
inline void complete_repeated(host::Word* b, std::int64_t e1, std::int64_t e2,
                              std::int64_t e3) noexcept {
    const host::Word v1 = b[e1], v2 = b[e2], v3 = b[e3];
    const bool g1 = given(v1), g2 = given(v2), g3 = given(v3);
    if (!(g1 | g2 | g3) || (g1 & g2 & g3)) return;
    host::Word first = v3;
    first = g2 ? v2 : first;
    first = g1 ? v1 : first;
    b[e1] = first;
    b[e2] = first;
    b[e3] = first;
}

// Triples go tile by tile: the triples of kTile values each of i, j and k reach six sub-cubes of
// kTile^3 words (T(x, y, z) at x + N*y + N^2*z, data set s omitted), runs of kTile contiguous
// words that stay in the second-level cache while the tile is done. In plain loop order four of
// the six positions of every triple lie on a fresh cache line, and two of them on a fresh page.
// Tiles of 8 to 64 measure alike; 16 keeps the six sub-cubes within the cache. Each triple
// touches only its own words, so the order changes nothing in the result. A triple i = j = k is
// one word, given or not, which the rule never changes: it is not visited.
constexpr std::int64_t kTile = 16;

// The triples of every block in `blocks`, which share their layout.
void complete_triples(std::span<host::Word* const> blocks, std::int64_t n,
                      std::int64_t s) noexcept {
    using namespace wrap;
    const std::int64_t n2 = mul(n, n), base = mul(mul(n2, n), s);
    for (std::int64_t ti = 0, i_end; ti < n; ti = i_end) {
        i_end = tile_end(ti, n, kTile);
        for (std::int64_t tj = ti, j_end; tj < n; tj = j_end) {
            j_end = tile_end(tj, n, kTile);
            for (std::int64_t tk = tj, k_end; tk < n; tk = k_end) {
                k_end = tile_end(tk, n, kTile);
                for (std::int64_t i = ti; i < i_end; ++i)
                    for (std::int64_t j = std::max(tj, i); j < j_end; ++j) {
                        std::int64_t k = std::max(tk, j);
                        // The six positions T(k,i,j), T(k,j,i), T(i,j,k), T(i,k,j), T(j,i,k),
                        // T(j,k,i) at this k; k steps them by 1, 1, N^2, N, N^2 and N.
                        std::int64_t e1 = add(base, add(k, add(mul(n, i), mul(n2, j))));
                        std::int64_t e2 = add(base, add(k, add(mul(n, j), mul(n2, i))));
                        std::int64_t e3 = add(base, add(i, add(mul(n, j), mul(n2, k))));
                        std::int64_t e4 = add(base, add(i, add(mul(n, k), mul(n2, j))));
                        std::int64_t e5 = add(base, add(j, add(mul(n, i), mul(n2, k))));
                        std::int64_t e6 = add(base, add(j, add(mul(n, k), mul(n2, i))));
                        const auto step = [&] {
                            e1 = add(e1, 1), e2 = add(e2, 1), e3 = add(e3, n2);
                            e4 = add(e4, n), e5 = add(e5, n2), e6 = add(e6, n);
                        };
                        if (k == j) {
                            // i < j = k: T(j,i,j), T(j,j,i), T(i,j,j), each twice.
                            if (i != j)
                                for (host::Word* b : blocks) complete_repeated(b, e1, e2, e3);
                            step();
                            ++k;
                        }
                        if (i == j) {
                            // i = j < k: T(k,i,i), T(i,i,k), T(i,k,i), each twice.
                            for (; k < k_end; ++k, step())
                                for (host::Word* b : blocks) complete_repeated(b, e1, e3, e4);
                        } else {
                            for (; k < k_end; ++k, step())
                                for (host::Word* b : blocks)
                                    complete_triple(b, e1, e2, e3, e4, e5, e6);
                        }
                    }
            }
        }
    }
}

} // namespace

void gm18(const std::int64_t* s) noexcept {
    const std::int64_t sets = *s;
    if (sets <= 0) return;
    const std::int64_t mode = host::mode_word();
    const std::int64_t n = host::component_count();
    if (n <= 0) return;
    const double marker = host::marker();
    const std::array<PairBlock, 6> pairs = pair_blocks(kPairSlots);
    const std::array<host::Word*, 5> triples{
        host::block(kTripleSlots[0]).data(), host::block(kTripleSlots[1]).data(),
        host::block(kTripleSlots[2]).data(), host::block(kTripleSlots[3]).data(),
        host::block(kTripleSlots[4]).data()};
    lanes::with_lanes([&]<int W>() noexcept {
        for (std::int64_t set = 0; set < sets; ++set) {
            complete_pairs<W>(pairs, kPairRule, n, set, marker, mode,
                              [](std::int64_t, std::int64_t, std::int64_t, std::int64_t) {});
            if (n <= kTile) {
                // One tile holds every block's triples: one walk of the positions serves all.
                complete_triples(triples, n, set);
            } else {
                for (host::Word* const& b : triples) complete_triples({&b, 1}, n, set);
            }
        }
    });
}

} // namespace tobrix::models
