// Completion and mirroring of five-coefficient pair blocks, shared by GM18 and GM18A.
//
// A pair block holds five coefficients c = 0..4 for every ordered pair (p, q) of N components in
// every data set s, at element 5N^2*s + 5N*q + 5p + c. For each visited pair i <= j and each c,
// every block in turn is filled and then mirrored:
//   fill (skipped when the mode word is 100): with x = X(i, j, c) and y = X(j, i, c), where a
//     marked block's coefficient 0 counts as 0.0 when it is missing by the routine's marker test,
//     X(i, j, c) takes y when x is zero and y is not (a NaN is not zero), and keeps x otherwise;
//   mirror (every mode): X(i, j, c) is copied into X(j, i, c) word for word.
// Every other word is a given value here, the marker included. Before its coefficients a pair
// is handed to the routine's estimate step, which may rewrite coefficient 0 of that pair.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "common/lanes.h"
#include "common/wrapping.h"
#include "host/branch_free.h"
#include "host/host.h"
#include "models/tiles.h"

namespace tobrix::models {

// How a marked block's coefficient 0 is recognised as missing.
enum class MarkerTest { at_or_above, exact };

// The mode word with which pair blocks are mirrored but not filled.
inline constexpr std::int64_t kMirrorOnlyMode = 100;

struct PairSlot {
    std::int64_t slot;
    bool marked; // coefficient 0 is tested against the marker
};

struct PairBlock {
    host::Block block;
    bool marked;
};

struct PairRule {
    MarkerTest test;
    bool diagonal; // pairs (i, i) are visited too
};

// Element of coefficient 0 of the ordered pair (p, q) in data set s.
inline std::int64_t pair_element(std::int64_t n, std::int64_t s, std::int64_t p,
                                 std::int64_t q) noexcept {
    using namespace wrap;
    return mul(5, add(mul(n, add(mul(n, s), q)), p));
}

template <std::size_t K, std::size_t... I>
std::array<PairBlock, K> pair_blocks(const std::array<PairSlot, K>& slots,
                                     std::index_sequence<I...>) noexcept {
    return {PairBlock{host::block(slots[I].slot), slots[I].marked}...};
}

// The blocks of the slots, in the slots' order, offsets read now.
template <std::size_t K>
std::array<PairBlock, K> pair_blocks(const std::array<PairSlot, K>& slots) noexcept {
    return pair_blocks(slots, std::make_index_sequence<K>{});
}

inline bool missing(double v, double marker, MarkerTest test) noexcept {
    return test == MarkerTest::exact ? v == marker : v >= marker;
}

// Fills (when Fill) and mirrors the five coefficients of one pair in one block: ij and ji are
// the elements of coefficient 0 of (i, j) and (j, i). Coefficient 0, the one a marked block
// tests against the marker, goes one word at a time; coefficients 1 to 4 go W at a time, all of
// them words of this pair.
template <int W, bool Fill, bool Marked>
[[gnu::always_inline]] inline void complete_pair(host::Word* ij, host::Word* ji, double marker,
                                                 MarkerTest test) noexcept {
    host::Word x = ij[0];
    if constexpr (Fill) {
        host::Word y = ji[0];
        if constexpr (Marked) {
            x = host::choose(missing(host::real_of(x), marker, test), host::word_of(0.0), x);
            y = host::choose(missing(host::real_of(y), marker, test), host::word_of(0.0), y);
        }
        // Both tests evaluated, as integers (a logical and could branch on the first).
        const unsigned take =
            static_cast<unsigned>(host::is_zero(x)) & static_cast<unsigned>(!host::is_zero(y));
        x = host::choose(take != 0, y, x);
        ij[0] = x;
    }
    ji[0] = x;
    for (int c = 1; c < 5; c += W) {
        lanes::Words<W> vx, vy, x_zero, y_zero;
        lanes::load(vx, ij + c);
        if constexpr (Fill) {
            lanes::load(vy, ji + c);
            lanes::zero_lanes<W>(x_zero, vx);
            lanes::zero_lanes<W>(y_zero, vy);
            lanes::select<W>(vx, x_zero & ~y_zero, vy, vx);
            lanes::store(ij + c, vx);
        }
        lanes::store(ji + c, vx);
    }
}

// Pairs go tile by tile and, within a tile, block by block. A tile of kPairTile values each of
// i and j reaches kPairTile runs of 5*kPairTile contiguous words on either side of its pairs,
// which stay in the first-level cache; in plain loop order X(i, j, c) walks down a column, a
// fresh cache line and page for every j.
inline constexpr std::int64_t kPairTile = 16;

// A tile: i from i0 to i1 - 1, j from j0 to j1 - 1.
struct PairTile {
    std::int64_t i0, i1, j0, j1;
};

// Asks for the words p[0] to p[len - 1] (len > 0) to be fetched into the cache, one request a
// cache line and one for the last word, which may start a line of its own.
[[gnu::always_inline]] inline void prefetch_run(const host::Word* p, std::int64_t len) noexcept {
    for (std::int64_t k = 0; k < len; k += 8) __builtin_prefetch(p + k);
    __builtin_prefetch(p + (len - 1));
}

// Row r of tile t on both sides: the pairs (i0 + r, j) at j0..j1-1 lie in one run, the pairs
// (i, j0 + r) at i0..i1-1 in another.
[[gnu::always_inline]] inline void prefetch_tile_row(const host::Word* block, std::int64_t n,
                                                     std::int64_t s, const PairTile& t,
                                                     std::int64_t r) noexcept {
    if (t.i0 + r < t.i1)
        prefetch_run(block + pair_element(n, s, t.j0, t.i0 + r), 5 * (t.j1 - t.j0));
    if (t.j0 + r < t.j1)
        prefetch_run(block + pair_element(n, s, t.i0, t.j0 + r), 5 * (t.i1 - t.i0));
}

// The pairs of tile t in one block. Both sides of a pair lie in short runs that the hardware does
// not fetch ahead: each row of pairs asks for one row of the next tile of the same block (next,
// when there is one), which the other blocks' parts of this tile leave time to arrive.
template <int W, bool Fill, bool Marked>
void complete_tile(host::Word* block, std::int64_t n, std::int64_t s, const PairTile& t,
                   const PairTile* next, std::int64_t off_diagonal, double marker,
                   MarkerTest test) noexcept {
    for (std::int64_t i = t.i0; i < t.i1; ++i) {
        if (next) prefetch_tile_row(block, n, s, *next, i - t.i0);
        for (std::int64_t j = std::max(t.j0, i + off_diagonal); j < t.j1; ++j)
            complete_pair<W, Fill, Marked>(block + pair_element(n, s, i, j),
                                           block + pair_element(n, s, j, i), marker, test);
    }
    if (next)
        for (std::int64_t r = t.i1 - t.i0; r < kPairTile; ++r)
            prefetch_tile_row(block, n, s, *next, r);
}

// Calls f.template operator()<Fill, Marked>() with the case of a block: mirrored only (the mode
// word says so), filled with its coefficient 0 tested against the marker, or filled.
template <class F>
[[gnu::always_inline]] inline void by_case(bool fill, bool marked, F&& f) noexcept {
    if (!fill)
        f.template operator()<false, false>();
    else if (marked)
        f.template operator()<true, true>();
    else
        f.template operator()<true, false>();
}

// Every visited pair of data set s: estimate(i, j, ij, ji) with the elements of coefficient 0 of
// (i, j) and (j, i), then the five coefficients in every block, W words at a time. Each pair
// touches only its own words, and its estimate comes before its coefficients, so the order of
// the pairs changes nothing in the result.
template <int W, class Estimate>
void complete_pairs(std::span<const PairBlock> blocks, PairRule rule, std::int64_t n,
                    std::int64_t s, double marker, std::int64_t mode,
                    Estimate&& estimate) noexcept {
    const bool fill = mode != kMirrorOnlyMode;
    const std::int64_t off_diagonal = rule.diagonal ? 0 : 1;
    if (n <= kPairTile) {
        // One tile: every block's pairs in one walk, which at this size costs more than the
        // words.
        for (std::int64_t i = 0; i < n; ++i)
            for (std::int64_t j = i + off_diagonal; j < n; ++j) {
                const std::int64_t ij = pair_element(n, s, i, j), ji = pair_element(n, s, j, i);
                estimate(i, j, ij, ji);
                for (const PairBlock& b : blocks) {
                    host::Word* const w = b.block.data();
                    by_case(fill, b.marked, [&]<bool Fill, bool Marked>() noexcept {
                        complete_pair<W, Fill, Marked>(w + ij, w + ji, marker, rule.test);
                    });
                }
            }
        return;
    }
    // Tiles (I, J), I <= J, J innermost.
    const auto tile = [n](std::int64_t ti, std::int64_t tj) {
        return PairTile{ti, tile_end(ti, n, kPairTile), tj, tile_end(tj, n, kPairTile)};
    };
    for (PairTile t = tile(0, 0);;) {
        for (std::int64_t i = t.i0; i < t.i1; ++i)
            for (std::int64_t j = std::max(t.j0, i + off_diagonal); j < t.j1; ++j)
                estimate(i, j, pair_element(n, s, i, j), pair_element(n, s, j, i));
        const bool last_tile = t.j1 == n && t.i1 == n;
        const PairTile next = last_tile ? t : t.j1 < n ? tile(t.i0, t.j1) : tile(t.i1, t.i1);
        for (const PairBlock& b : blocks) {
            host::Word* const w = b.block.data();
            by_case(fill, b.marked, [&]<bool Fill, bool Marked>() noexcept {
                complete_tile<W, Fill, Marked>(w, n, s, t, last_tile ? nullptr : &next,
                                               off_diagonal, marker, rule.test);
            });
        }
        if (last_tile) return;
        t = next;
    }
}

} // namespace tobrix::models
