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

// The pairs of one tile in one block.
template <int W, bool Fill, bool Marked>
void complete_tile(host::Word* block, std::int64_t n, std::int64_t s, std::int64_t ti,
                   std::int64_t i_end, std::int64_t tj, std::int64_t j_end,
                   std::int64_t off_diagonal, double marker, MarkerTest test) noexcept {
    for (std::int64_t i = ti; i < i_end; ++i)
        for (std::int64_t j = std::max(tj, i + off_diagonal); j < j_end; ++j)
            complete_pair<W, Fill, Marked>(block + pair_element(n, s, i, j),
                                           block + pair_element(n, s, j, i), marker, test);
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
    for (std::int64_t ti = 0, i_end; ti < n; ti = i_end) {
        i_end = tile_end(ti, n, kPairTile);
        for (std::int64_t tj = ti, j_end; tj < n; tj = j_end) {
            j_end = tile_end(tj, n, kPairTile);
            for (std::int64_t i = ti; i < i_end; ++i)
                for (std::int64_t j = std::max(tj, i + off_diagonal); j < j_end; ++j)
                    estimate(i, j, pair_element(n, s, i, j), pair_element(n, s, j, i));
            for (const PairBlock& b : blocks) {
                host::Word* const w = b.block.data();
                by_case(fill, b.marked, [&]<bool Fill, bool Marked>() noexcept {
                    complete_tile<W, Fill, Marked>(w, n, s, ti, i_end, tj, j_end, off_diagonal,
                                                   marker, rule.test);
                });
            }
        }
    }
}

} // namespace tobrix::models
