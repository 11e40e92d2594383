#include "models/gm18.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "common/lanes.h"
#include "common/prefetch.h"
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

// v to the six positions of a triple.
[[gnu::always_inline]] inline void store_six(host::Word* b, std::int64_t e1, std::int64_t e2,
                                             std::int64_t e3, std::int64_t e4, std::int64_t e5,
                                             std::int64_t e6, host::Word v) noexcept {
    b[e1] = v;
    b[e2] = v;
    b[e3] = v;
    b[e4] = v;
    b[e5] = v;
    b[e6] = v;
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
    store_six(b, e1, e2, e3, e4, e5, e6, first);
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

// Up to kSmall components the five blocks' triples (at most 32 KB a block) stay in the cache and
// the cost is in the walk over the positions, which one walk pays for all blocks. A triple
// i = j = k is one word, given or not, which the rule never changes: it is not visited.
constexpr std::int64_t kSmall = 16;

// The triples of every block in `blocks`, which share their layout, in plain loop order. Kept out
// of the lanes' loop: inlined there, GM18 at N = 12 took 8% longer (fewer instructions, but more
// time) on both vector paths.
[[gnu::noinline]] void complete_triples(std::span<host::Word* const> blocks, std::int64_t n,
                                        std::int64_t s) noexcept {
    using namespace wrap;
    const std::int64_t n2 = mul(n, n), base = mul(mul(n2, n), s);
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = i; j < n; ++j) {
            std::int64_t k = j;
            // The six positions T(k,i,j), T(k,j,i), T(i,j,k), T(i,k,j), T(j,i,k), T(j,k,i) at
            // this k; k steps them by 1, 1, N^2, N, N^2 and N.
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
            // i < j = k: T(j,i,j), T(j,j,i), T(i,j,j), each twice.
            if (i != j)
                for (host::Word* b : blocks) complete_repeated(b, e1, e2, e3);
            step();
            ++k;
            if (i == j) {
                // i = j < k: T(k,i,i), T(i,i,k), T(i,k,i), each twice.
                for (; k < n; ++k, step())
                    for (host::Word* b : blocks) complete_repeated(b, e1, e3, e4);
            } else {
                for (; k < n; ++k, step())
                    for (host::Word* b : blocks) complete_triple(b, e1, e2, e3, e4, e5, e6);
            }
        }
}

// Larger systems go in tile triples I <= J <= K of kCube values each of i, j and k, K innermost.
// The triples of a tile triple have their six positions in six sub-cubes of kCube^3 words (24 KB,
// which stay in the first-level cache): (K, I, J), (K, J, I), (I, J, K), (I, K, J), (J, I, K) and
// (J, K, I), in the order of the rule. With N a multiple of 8 each row of a sub-cube, kCube
// contiguous words, is one cache line. Each row is read once and tested for zeros in vectors (the
// shorter rows of an edge tile, N not a multiple of 8, word by word, never past the block); the
// bits of a sub-cube (bit x of byte y of plane z for its word (x, y, z)) are brought by bit
// transposes into one orientation, plane a, byte b, bit c for the triple (I + a, J + b, K + c),
// where one AND and one OR over the six mark every triple that needs filling. A tile triple with
// none costs its reads; a triple that needs filling costs one load and six stores.
constexpr int kCube = 8;

struct BitCube {
    std::uint64_t plane[kCube];
};

// Bit x of byte y becomes bit y of byte x, in every plane (an 8 x 8 bit transpose).
inline void swap_yx(BitCube& c) noexcept {
    for (std::uint64_t& v : c.plane) {
        std::uint64_t t = (v ^ (v >> 7)) & 0x00AA00AA00AA00AAull;
        v ^= t ^ (t << 7);
        t = (v ^ (v >> 14)) & 0x0000CCCC0000CCCCull;
        v ^= t ^ (t << 14);
        t = (v ^ (v >> 28)) & 0x00000000F0F0F0F0ull;
        v ^= t ^ (t << 28);
    }
}

// Byte y of plane z becomes byte z of plane y (an 8 x 8 byte transpose).
inline void swap_zy(BitCube& c) noexcept {
    constexpr std::uint64_t kHigh[3] = {0xFFFFFFFF00000000ull, 0xFFFF0000FFFF0000ull,
                                        0xFF00FF00FF00FF00ull};
    for (int stage = 0, d = 4; stage < 3; ++stage, d >>= 1) {
        const std::uint64_t hi = kHigh[stage];
        const int shift = 8 * d;
        for (int r = 0; r < kCube; ++r) {
            if (r & d) continue;
            const std::uint64_t a = c.plane[r], b = c.plane[r + d];
            c.plane[r] = (a & ~hi) | ((b << shift) & hi);
            c.plane[r + d] = (b & hi) | ((a >> shift) & ~hi);
        }
    }
}

// One sub-cube of a block: its word (0, 0, 0) at element `first`, and nx, ny and nz of its kCube
// values along x, y and z below N (fewer than kCube on an edge tile).
struct SubCube {
    std::int64_t first;
    int nx, ny, nz;
};

// Asks for the rows of a sub-cube as given_bits() reads them: the line of the first word of each,
// and that of the last if it is another (a row that does not start a cache line spans two).
inline void prefetch_plane(const host::Word* b, const SubCube& c, int z, std::int64_t n,
                           std::int64_t n2) noexcept {
    using namespace wrap;
    if (z >= c.nz) return;
    const host::Word* row = b + add(c.first, mul(z, n2));
    for (int y = 0; y < c.ny; ++y, row += n) {
        const host::Word* last = row + (c.nx - 1);
        common::prefetch(row);
        if ((reinterpret_cast<std::uintptr_t>(row) ^ reinterpret_cast<std::uintptr_t>(last)) >= 64)
            common::prefetch(last);
    }
}

// The given words of sub-cube c of block b; only its words are read, and the bits of the others
// stay clear. Plane by plane, the same plane of `next` is asked for. A whole sub-cube's rows are
// tested as vectors, the bits of a plane gathered in the lanes and reduced once.
template <int W>
[[gnu::always_inline]] inline void given_bits(BitCube& out, const host::Word* b, const SubCube& c,
                                              const SubCube* next, std::int64_t n,
                                              std::int64_t n2) noexcept {
    using namespace wrap;
    const bool whole = c.nx == kCube && c.ny == kCube && c.nz == kCube;
    for (int z = 0; z < kCube; ++z) {
        if (next) prefetch_plane(b, *next, z, n, n2);
        std::uint64_t zeros = 0;
        if (whole) {
            const host::Word* plane = b + add(c.first, mul(z, n2));
            lanes::Words<W> acc{};
#pragma GCC unroll 8
            for (int y = 0; y < kCube; ++y) {
                const host::Word* row = plane + mul(y, n);
#pragma GCC unroll 4
                for (int q = 0; q < kCube; q += W) {
                    lanes::Words<W> v, zero, weight;
                    for (int l = 0; l < W; ++l) weight[l] = std::int64_t{1} << (8 * y + q + l);
                    lanes::load(v, row + q);
                    lanes::zero_lanes_by_bits<W>(zero, v);
                    acc |= zero & weight;
                }
            }
            for (int l = 0; l < W; ++l) zeros |= static_cast<std::uint64_t>(acc[l]);
            out.plane[z] = ~zeros;
            continue;
        }
        std::uint64_t plane = 0;
        for (int y = 0; y < c.ny && z < c.nz; ++y) {
            const host::Word* row = b + add(c.first, add(mul(y, n), mul(z, n2)));
            for (int x = 0; x < c.nx; ++x)
                plane |= static_cast<std::uint64_t>(given(row[x])) << (8 * y + x);
        }
        out.plane[z] = plane;
    }
}

// Bits c >= b of byte b: the triples j <= k of a tile pair J = K.
constexpr std::uint64_t kUpper = [] {
    std::uint64_t m = 0;
    for (int b = 0; b < kCube; ++b)
        m |= static_cast<std::uint64_t>((0xFFu << b) & 0xFFu) << (8 * b);
    return m;
}();

// Where the six words of the triple (I + a, J + b, K + c) lie in the six sub-cubes of its tile
// triple, past the first word of each: the part that a adds, and the part that b and c add (at
// 8 b + c, the bit of the triple in a plane of a BitCube). In the rule's order, sub-cube p holds
// the triple's word at (x, y, z) =
//   0: (c, a, b)   1: (c, b, a)   2: (a, b, c)   3: (a, c, b)   4: (b, a, c)   5: (b, c, a).
// The same for every tile triple of a block: they are worked out once.
struct TriplePlaces {
    std::int64_t by_a[6][kCube];
    std::int64_t by_bc[6][kCube * kCube];
};

inline void triple_places(TriplePlaces& out, std::int64_t n, std::int64_t n2) noexcept {
    using namespace wrap;
    for (int d = 0; d < kCube; ++d) {
        const std::int64_t x = d, y = mul(n, d), z = mul(n2, d);
        out.by_a[0][d] = y, out.by_a[1][d] = z, out.by_a[2][d] = x;
        out.by_a[3][d] = x, out.by_a[4][d] = y, out.by_a[5][d] = z;
    }
    for (int b = 0; b < kCube; ++b)
        for (int c = 0; c < kCube; ++c) {
            const int at = 8 * b + c;
            out.by_bc[0][at] = add(c, mul(n2, b)), out.by_bc[1][at] = add(c, mul(n, b));
            out.by_bc[2][at] = add(mul(n, b), mul(n2, c));
            out.by_bc[3][at] = add(mul(n, c), mul(n2, b));
            out.by_bc[4][at] = add(b, mul(n2, c)), out.by_bc[5][at] = add(b, mul(n, c));
        }
}

// The triples (I + a, J + b, K + c) of one tile triple whose bits are set in sel, every one of
// them with its first given word at position P of the rule (0 to 5), which goes to all six.
// cube[p] points at the first word of sub-cube p.
template <int P>
[[gnu::always_inline]] inline void fill_from(host::Word* const (&cube)[6], const BitCube& sel,
                                             const TriplePlaces& tp) noexcept {
    for (int a = 0; a < kCube; ++a) {
        std::uint64_t bits = sel.plane[a];
        if (bits == 0) continue;
        host::Word* w[6];
#pragma GCC unroll 6
        for (int p = 0; p < 6; ++p) w[p] = cube[p] + tp.by_a[p][a];
        do {
            const int at = __builtin_ctzll(bits);
            bits &= bits - 1;
            const host::Word v = w[P][tp.by_bc[P][at]];
            // Position P holds v already.
            if (P != 0) w[0][tp.by_bc[0][at]] = v;
            if (P != 1) w[1][tp.by_bc[1][at]] = v;
            if (P != 2) w[2][tp.by_bc[2][at]] = v;
            if (P != 3) w[3][tp.by_bc[3][at]] = v;
            if (P != 4) w[4][tp.by_bc[4][at]] = v;
            if (P != 5) w[5][tp.by_bc[5][at]] = v;
        } while (bits != 0);
    }
}

// A tile triple: the first of each of i, j and k, and how many of the kCube values of each tile lie
// below N.
struct TileTriple {
    std::int64_t i0, j0, k0;
    int na, nb, nc;
};

// Sub-cube p of the rule's order: (K, I, J), (K, J, I), (I, J, K), (I, K, J), (J, I, K), (J, K, I).
inline SubCube sub_cube(const TileTriple& t, int p, std::int64_t n, std::int64_t n2,
                        std::int64_t base) noexcept {
    using namespace wrap;
    const auto at = [&](std::int64_t x, int nx, std::int64_t y, int ny, std::int64_t z, int nz) {
        return SubCube{add(base, add(x, add(mul(n, y), mul(n2, z)))), nx, ny, nz};
    };
    switch (p) {
    case 0:
        return at(t.k0, t.nc, t.i0, t.na, t.j0, t.nb);
    case 1:
        return at(t.k0, t.nc, t.j0, t.nb, t.i0, t.na);
    case 2:
        return at(t.i0, t.na, t.j0, t.nb, t.k0, t.nc);
    case 3:
        return at(t.i0, t.na, t.k0, t.nc, t.j0, t.nb);
    case 4:
        return at(t.j0, t.nb, t.i0, t.na, t.k0, t.nc);
    default:
        return at(t.j0, t.nb, t.k0, t.nc, t.i0, t.na);
    }
}

// The triples of tile triple t in one block, the rows of `next` (if any) asked for meanwhile:
// its first sub-cube while this one's first is read, and each of the others after one step of the
// filling (or, when none is needed, once the reading is done). Asking for all six while this tile
// triple was read left the memory idle while it was filled: the reads waited behind the requests,
// more than the core keeps in flight, and the filling came after. Spread over the filling, at
// N = 240 the random state went from 2.30 to 1.96 to 2.17 times the pass and the 10%-fill state
// from 1.43 to 1.33 to 1.38.
template <int W>
void complete_cubes(host::Word* blk, std::int64_t n, std::int64_t n2, std::int64_t base,
                    const TriplePlaces& tp, const TileTriple& t, const TileTriple* next) noexcept {
    BitCube g[6];
    host::Word* cube[6];
    SubCube after[6];
    for (int p = 0; p < 6; ++p) {
        const SubCube c = sub_cube(t, p, n, n2, base);
        if (next) after[p] = sub_cube(*next, p, n, n2, base);
        given_bits<W>(g[p], blk, c, next && p == 0 ? &after[0] : nullptr, n, n2);
        cube[p] = blk + c.first;
    }
    const auto ask_for = [&](int p) {
        if (next)
            for (int z = 0; z < kCube; ++z) prefetch_plane(blk, after[p], z, n, n2);
    };
    // Into plane a, byte b, bit c (as the second already is).
    swap_zy(g[0]);
    swap_yx(g[2]);
    swap_zy(g[2]);
    swap_yx(g[2]);
    swap_yx(g[3]);
    swap_zy(g[3]);
    swap_zy(g[4]);
    swap_yx(g[4]);
    swap_yx(g[5]);
    // A triple needs filling unless all six are given or none is. On a tile on the diagonal only
    // the triples i <= j <= k count; one with two or three equal indices has its distinct
    // positions among the six, in the order of the rule, and all six equal when i = j = k.
    BitCube sel[6];
    std::uint64_t any = 0;
    for (int a = 0; a < kCube; ++a) {
        std::uint64_t some = 0, all = ~0ull;
        for (const BitCube& c : g) some |= c.plane[a], all &= c.plane[a];
        std::uint64_t need = some & ~all;
        if (t.i0 == t.j0) need &= ~0ull << (8 * a);
        if (t.j0 == t.k0) need &= kUpper;
        any |= need;
        // The first given one, position by position.
        for (int p = 0; p < 6; ++p) {
            sel[p].plane[a] = need & g[p].plane[a];
            need &= ~g[p].plane[a];
        }
    }
    if (any == 0) {
        for (int p = 1; p < 6; ++p) ask_for(p);
        return;
    }
    fill_from<0>(cube, sel[0], tp);
    ask_for(1);
    fill_from<1>(cube, sel[1], tp);
    ask_for(2);
    fill_from<2>(cube, sel[2], tp);
    ask_for(3);
    fill_from<3>(cube, sel[3], tp);
    ask_for(4);
    fill_from<4>(cube, sel[4], tp);
    ask_for(5);
    fill_from<5>(cube, sel[5], tp);
}

// Every triple of one block in data set s, tile triple by tile triple, the rows of the next one
// asked for (if ask_ahead) while the current one is done: in this order most of them lie on pages
// that no hardware prefetcher would guess.
template <int W>
void complete_triples_by_cubes(host::Word* blk, std::int64_t n, std::int64_t s,
                               bool ask_ahead) noexcept {
    using namespace wrap;
    const std::int64_t n2 = mul(n, n), base = mul(mul(n2, n), s);
    const auto extent = [n](std::int64_t t) { return static_cast<int>(tile_end(t, n, kCube) - t); };
    const auto triple = [&](std::int64_t i0, std::int64_t j0, std::int64_t k0) {
        return TileTriple{i0, j0, k0, extent(i0), extent(j0), extent(k0)};
    };
    // The start of the tile after the one at t, or n: no sum overflows, whatever n is.
    const auto after = [n](std::int64_t t) { return tile_end(t, n, kCube); };
    TriplePlaces tp;
    triple_places(tp, n, n2);
    for (std::int64_t i0 = 0; i0 < n; i0 = after(i0))
        for (std::int64_t j0 = i0; j0 < n; j0 = after(j0))
            for (std::int64_t k0 = j0; k0 < n; k0 = after(k0)) {
                // The next tile triple in this order.
                std::int64_t ni = i0, nj = j0, nk = after(k0);
                if (nk == n) nj = after(j0), nk = nj;
                if (nj == n) ni = after(i0), nj = ni, nk = ni;
                const TileTriple next = triple(ni, nj, nk);
                complete_cubes<W>(blk, n, n2, base, tp, triple(i0, j0, k0),
                                  ask_ahead && ni < n ? &next : nullptr);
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
    // Triple blocks that fit in the last-level cache are mostly there, just written by the host:
    // asking for the next rows then costs more than it saves (measured with 32 MiB of it). A
    // product that wraps, for sizes no store could hold, only decides the asking.
    constexpr std::int64_t kCachedWords = (std::int64_t{16} << 20) / 8;
    const bool ask_ahead =
        wrap::mul(wrap::mul(wrap::mul(wrap::mul(n, n), n), sets), 5) > kCachedWords;
    lanes::with_lanes([&]<int W>() noexcept {
        for (std::int64_t set = 0; set < sets; ++set) {
            complete_pairs<W>(pairs, kPairRule, n, set, marker, mode,
                              [](std::int64_t, std::int64_t, std::int64_t, std::int64_t) {});
            if (n <= kSmall) {
                complete_triples(triples, n, set);
            } else {
                for (host::Word* b : triples) complete_triples_by_cubes<W>(b, n, set, ask_ahead);
            }
        }
    });
}

} // namespace tobrix::models
