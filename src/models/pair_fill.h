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
#include "common/prefetch.h"
#include "common/wrapping.h"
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

// Fills (when Fill) and mirrors the five coefficients of one pair in one block: ij and ji are
// the elements of coefficient 0 of (i, j) and (j, i). The coefficients go in groups of W from
// coefficient 0 on, the last group ending at coefficient 4 (0..3 and 1..4 on AVX2; 0-1, 2-3 and
// 3-4 on SSE2): every group lies within the pair's own five words. Each word's outcome depends
// on its own two words alone, and every group is loaded before any is stored, so a coefficient
// that two groups share is given the same word by both.
template <int W, bool Fill, bool Marked, MarkerTest Test>
[[gnu::always_inline]] inline void complete_pair(host::Word* ij, host::Word* ji,
                                                 double marker) noexcept {
    constexpr int kGroups = (5 + W - 1) / W;
    constexpr auto first = [](int g) { return g * W < 5 - W ? g * W : 5 - W; };
    lanes::Words<W> x[kGroups], y[kGroups];
    for (int g = 0; g < kGroups; ++g) {
        lanes::load(x[g], ij + first(g));
        if constexpr (Fill) lanes::load(y[g], ji + first(g));
    }
    if constexpr (Fill) {
        if constexpr (Marked) {
            // Coefficient 0, lane 0 of the first group, counts as 0.0 (all bits clear) where
            // it is missing.
            lanes::Reals<W> m;
            lanes::broadcast<W>(m, marker);
            lanes::Words<W> lane0{};
            lanes::Words<W> x_missing, y_missing;
            lane0[0] = -1;
            if constexpr (Test == MarkerTest::exact) {
                x_missing = (lanes::Words<W>)((lanes::Reals<W>)x[0] == m);
                y_missing = (lanes::Words<W>)((lanes::Reals<W>)y[0] == m);
            } else {
                x_missing = (lanes::Words<W>)((lanes::Reals<W>)x[0] >= m);
                y_missing = (lanes::Words<W>)((lanes::Reals<W>)y[0] >= m);
            }
            x[0] &= ~(x_missing & lane0);
            y[0] &= ~(y_missing & lane0);
        }
        for (int g = 0; g < kGroups; ++g) {
            lanes::Words<W> x_zero, y_zero;
            lanes::zero_lanes<W>(x_zero, x[g]);
            lanes::zero_lanes<W>(y_zero, y[g]);
            lanes::select<W>(x[g], x_zero & ~y_zero, y[g], x[g]);
        }
        for (int g = 0; g < kGroups; ++g) lanes::store(ij + first(g), x[g]);
    }
    for (int g = 0; g < kGroups; ++g) lanes::store(ji + first(g), x[g]);
}

// Pairs go tile by tile and, within a tile, block by block. A tile of kPairTile values each of
// i and j reaches kPairTile runs of 5*kPairTile contiguous words on either side of its pairs,
// which stay in the first-level cache; in plain loop order X(i, j, c) walks down a column, a
// fresh cache line and page for every j.
inline constexpr std::int64_t kPairTile = 16;

// From this many words in a data set's pair blocks (2 MiB) on, the tiles ask for the next part's
// rows ahead of use (see complete_tile). Smaller blocks are worked on from the caches nearest
// the core, where those requests cost more than they save.
inline constexpr std::int64_t kPrefetchWords = std::int64_t{1} << 18;

// A tile: i from i0 to i1 - 1, j from j0 to j1 - 1.
struct PairTile {
    std::int64_t i0, i1, j0, j1;
};

// Asks for the words p[0] to p[len - 1] (len > 0) to be fetched into the cache, one request a
// cache line and one for the last word, which may start a line of its own. A whole row of a tile
// has a length known here, and its requests go without a loop.
[[gnu::always_inline]] inline void prefetch_run(const host::Word* p, std::int64_t len) noexcept {
    if (len == 5 * kPairTile) {
#pragma GCC unroll 16
        for (std::int64_t k = 0; k < 5 * kPairTile; k += 8) common::prefetch(p + k);
    } else {
        for (std::int64_t k = 0; k < len; k += 8) common::prefetch(p + k);
    }
    common::prefetch(p + (len - 1));
}

// The rows of tile t of one block, on both sides of its pairs: row r holds X(j, i0 + r) for
// j0 <= j < j1 in one run and X(i, j0 + r) for i0 <= i < i1 in another, the rows 5N words apart.
class TileRows {
  public:
    TileRows(const host::Word* block, std::int64_t n, std::int64_t s, const PairTile& t) noexcept
        : block_(block), pitch_(wrap::mul(5, n)), first_(pair_element(n, s, t.j0, t.i0)),
          second_(pair_element(n, s, t.i0, t.j0)), rows_first_(t.i1 - t.i0),
          rows_second_(t.j1 - t.j0) {}

    // Asks for row r on both sides.
    [[gnu::always_inline]] void prefetch(std::int64_t r) const noexcept {
        using namespace wrap;
        if (r < rows_first_) prefetch_run(block_ + add(first_, mul(r, pitch_)), 5 * rows_second_);
        if (r < rows_second_) prefetch_run(block_ + add(second_, mul(r, pitch_)), 5 * rows_first_);
    }

  private:
    const host::Word* block_;
    std::int64_t pitch_, first_, second_, rows_first_, rows_second_;
};

// The pairs of tile t in one block. Both sides of a pair lie in short runs that the hardware does
// not fetch ahead: each row of pairs asks for one row of the part that comes next (ahead, when
// there is one), which arrives while this part is worked on.
template <int W, bool Fill, bool Marked, MarkerTest Test>
[[gnu::always_inline]] inline void
complete_tile(host::Word* block, std::int64_t n, std::int64_t s, PairTile t, const TileRows* ahead,
              std::int64_t off_diagonal, double marker) noexcept {
    for (std::int64_t i = t.i0; i < t.i1; ++i) {
        if (ahead) ahead->prefetch(i - t.i0);
        for (std::int64_t j = std::max(t.j0, i + off_diagonal); j < t.j1; ++j)
            complete_pair<W, Fill, Marked, Test>(block + pair_element(n, s, i, j),
                                                 block + pair_element(n, s, j, i), marker);
    }
    if (ahead)
        for (std::int64_t r = t.i1 - t.i0; r < kPairTile; ++r) ahead->prefetch(r);
}

// Calls f.template operator()<Fill, Marked, Test>() with the case of a block: mirrored only (the
// mode word says so), filled with its coefficient 0 tested against the marker by `test`, or
// filled.
template <class F>
[[gnu::always_inline]] inline void by_case(bool fill, bool marked, MarkerTest test,
                                           F&& f) noexcept {
    constexpr MarkerTest exact = MarkerTest::exact, at_or_above = MarkerTest::at_or_above;
    if (!fill)
        f.template operator()<false, false, exact>();
    else if (!marked)
        f.template operator()<true, false, exact>();
    else if (test == exact)
        f.template operator()<true, true, exact>();
    else
        f.template operator()<true, true, at_or_above>();
}

// The pairs of data set s from N = kPairTile + 1 on: tiles (I, J), I <= J, J innermost; in each
// the estimates, then every block's part. With Ahead, each part asks for the rows of the part
// that comes next: this tile of the next block, or the next tile of the first.
template <int W, bool Ahead, class Estimate>
[[gnu::always_inline]] inline void complete_tiles(std::span<const PairBlock> blocks, PairRule rule,
                                                  std::int64_t n, std::int64_t s, double marker,
                                                  bool fill, Estimate&& estimate) noexcept {
    const std::int64_t off_diagonal = rule.diagonal ? 0 : 1;
    const auto tile = [n](std::int64_t ti, std::int64_t tj) {
        return PairTile{ti, tile_end(ti, n, kPairTile), tj, tile_end(tj, n, kPairTile)};
    };
    for (PairTile t = tile(0, 0);;) {
        for (std::int64_t i = t.i0; i < t.i1; ++i)
            for (std::int64_t j = std::max(t.j0, i + off_diagonal); j < t.j1; ++j)
                estimate(i, j, pair_element(n, s, i, j), pair_element(n, s, j, i));
        const bool last_tile = t.j1 == n && t.i1 == n;
        const PairTile next = last_tile ? t : t.j1 < n ? tile(t.i0, t.j1) : tile(t.i1, t.i1);
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            host::Word* const w = blocks[k].block.data();
            const bool same_tile = k + 1 < blocks.size();
            by_case(fill, blocks[k].marked, rule.test,
                    [&]<bool Fill, bool Marked, MarkerTest Test>() noexcept {
                        if constexpr (Ahead) {
                            if (same_tile || !last_tile) {
                                const TileRows ahead(blocks[same_tile ? k + 1 : 0].block.data(), n,
                                                     s, same_tile ? t : next);
                                complete_tile<W, Fill, Marked, Test>(w, n, s, t, &ahead,
                                                                     off_diagonal, marker);
                                return;
                            }
                        }
                        complete_tile<W, Fill, Marked, Test>(w, n, s, t, nullptr, off_diagonal,
                                                             marker);
                    });
        }
        if (last_tile) return;
        t = next;
    }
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
    if (n > kPairTile) {
        using namespace wrap;
        if (mul(static_cast<std::int64_t>(blocks.size()), mul(5, mul(n, n))) >= kPrefetchWords)
            complete_tiles<W, true>(blocks, rule, n, s, marker, fill, estimate);
        else
            complete_tiles<W, false>(blocks, rule, n, s, marker, fill, estimate);
        return;
    }
    // One tile: every block's pairs in one walk, which at this size costs more than the words.
    const std::int64_t off_diagonal = rule.diagonal ? 0 : 1;
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = i + off_diagonal; j < n; ++j) {
            const std::int64_t ij = pair_element(n, s, i, j), ji = pair_element(n, s, j, i);
            estimate(i, j, ij, ji);
            for (const PairBlock& b : blocks) {
                host::Word* const w = b.block.data();
                by_case(fill, b.marked, rule.test,
                        [&]<bool Fill, bool Marked, MarkerTest Test>() noexcept {
                            complete_pair<W, Fill, Marked, Test>(w + ij, w + ji, marker);
                        });
            }
        }
}

} // namespace tobrix::models
