// The SSE2 and AVX2 paths of the vector loops against each other, word for word, on host states
// that mix every kind of word the rules tell apart (zeros of both signs, the marker and values
// around it, NaNs, subnormals, ordinary values) at sizes around the lane widths and the tiles.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/vector_isa.h"
#include "enrtl/gm051e.h"
#include "enrtl/gm081.h"
#include "enrtl/gm081e.h"
#include "implementations.h"
#include "model_support.h"
#include "models/gm18.h"
#include "models/gm18a.h"
#include "models/gmsa81.h"

using namespace tobrix::test;
namespace isa = tobrix::isa;

namespace {

struct Routine {
    const char* name;
    void (*run)(const std::int64_t*) noexcept;
    RoutineOf reference;
    std::vector<std::int64_t> slots;    // laid out with random words
    std::vector<std::int64_t> per_comp; // one word per component
    std::int64_t (*words)(std::int64_t slot, std::int64_t n, std::int64_t s);
};

void PrintTo(const Routine& r, std::ostream* os) {
    *os << r.name;
}

std::int64_t model_words(std::int64_t slot, std::int64_t n, std::int64_t s) {
    switch (slot) {
    case 193:
    case 778:
    case 779:
    case 780:
    case 781:
        return n * n * n * s;
    case 204:
    case 207:
        return n * n * s;
    case 205:
        return 5 * n * s;
    case 206:
    case 212:
    case 213:
        return n * s;
    default:
        return 5 * n * n * s;
    }
}

const Routine kRoutines[] = {
    {"GM18",
     tobrix::models::gm18,
     &Implementation::gm18,
     {188, 189, 190, 191, 192, 194, 193, 778, 779, 780, 781},
     {},
     model_words},
    {"GM18A",
     tobrix::models::gm18a,
     &Implementation::gm18a,
     {166, 167, 168, 169, 171},
     {13, 165, 170},
     model_words},
    {"GMSA81",
     tobrix::models::gmsa81,
     &Implementation::gmsa81,
     {204, 207, 205, 206, 212, 213},
     {13, 364},
     model_words},
};

// A word as the rules see it: mostly zero or a few values that repeat, so that pairs and
// triples are often complete, often empty and often mixed.
emu::Word random_word(std::mt19937_64& rng) {
    static const emu::Word kWords[] = {
        w(0.0),  w(-0.0), w(M),   w(2 * M),           w(-M),  kNanWord, 1 /* subnormal */, w(1.5),
        w(-2.0), w(0.3),  w(0.2), w(M * (1 - 1e-16)), w(1.0),
    };
    const std::uint64_t r = rng();
    if (r % 3 == 0) return w(0.0);
    if (r % 7 == 0) return static_cast<emu::Word>(rng());
    return kWords[(r >> 8) % std::size(kWords)];
}

// Lays out one random host state; the same seed gives the same state.
void lay_out(const Routine& r, std::int64_t n, std::int64_t s, std::int64_t mode,
             std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    emu::reset();
    emu::set_component_count(n);
    emu::set_mode(mode);
    for (std::int64_t slot : r.per_comp) {
        emu::layout(slot, n);
        for (std::int64_t e = 0; e < n; ++e)
            emu::set_word(slot, e,
                          slot == 13 ? w(static_cast<double>(rng() % 3) - 1.0) : random_word(rng));
    }
    for (std::int64_t slot : r.slots) {
        const std::int64_t words = r.words(slot, n, s);
        emu::layout(slot, words);
        for (std::int64_t e = 0; e < words; ++e) emu::set_word(slot, e, random_word(rng));
    }
}

// Every block of the routine after one call of `run` (the library's on the given path, or the
// reference).
std::vector<Words> after(const Routine& r, tobrix::test::Routine run, isa::Isa path, std::int64_t n,
                         std::int64_t s, std::int64_t mode, std::uint64_t seed) {
    lay_out(r, n, s, mode, seed);
    EXPECT_EQ(isa::force(path), path);
    run_within(run, s, {188, 189, 190, 191, 192, 193, 194, 778, 779, 780, 781,
                        166, 167, 168, 169, 171, 204, 205, 206, 207, 212, 213},
               {"HOLVEN_MSDIEL", "HOLVEN_FRENE"});
    std::vector<Words> blocks;
    for (std::int64_t slot : r.slots) blocks.push_back(emu::words(slot));
    return blocks;
}

// Calls f(n, s, mode, seed) for every size in ns, S = 1 and 2, mode words 0 and 100, and reps(n)
// states each, every state with a seed of its own.
template <class Reps, class F>
void each_state(std::initializer_list<std::int64_t> ns, Reps&& reps, F&& f) {
    std::uint64_t seed = 1;
    for (std::int64_t n : ns)
        for (std::int64_t s : {1, 2})
            for (std::int64_t mode : {0, 100})
                for (int rep = 0; rep < reps(n); ++rep, ++seed) f(n, s, mode, seed);
}

class VectorPaths : public ::testing::TestWithParam<Routine> {
  protected:
    void TearDown() override { isa::force(isa::cpu_has_avx2() ? isa::Isa::avx2 : isa::Isa::sse2); }
};

// Sizes below, at and past the lane widths, the pair tiles, the sub-cubes of GM18 and their edges;
// and, but for GM18, whose N^3 blocks would take half a minute there, pair blocks large enough
// for the tiles to fetch ahead (from some 100 components on), with edge tiles of 8 and 1.
TEST_P(VectorPaths, SameWordsOnBothPathsAsTheReference) {
    if (!isa::cpu_has_avx2()) GTEST_SKIP() << "this CPU has no AVX2: only the SSE2 path runs";
    const Routine& r = GetParam();
    // GM18's blocks grow as N^3: one state each past the sizes that fit one tile.
    const auto reps = [&](std::int64_t n) {
        return r.reference == &Implementation::gm18 && n > 17 ? 1 : 3;
    };
    const auto compare = [&](std::int64_t n, std::int64_t s, std::int64_t mode,
                             std::uint64_t seed) {
        const std::vector<Words> sse2 = after(r, r.run, isa::Isa::sse2, n, s, mode, seed);
        const std::vector<Words> avx2 = after(r, r.run, isa::Isa::avx2, n, s, mode, seed);
        const std::vector<Words> reference =
            after(r, kReference.*r.reference, isa::Isa::sse2, n, s, mode, seed);
        for (std::size_t b = 0; b < r.slots.size(); ++b) {
            ASSERT_EQ(sse2[b], avx2[b]) << r.name << " slot " << r.slots[b] << " N = " << n
                                        << " S = " << s << " mode " << mode << " seed " << seed;
            ASSERT_EQ(sse2[b], reference[b])
                << r.name << " slot " << r.slots[b] << " N = " << n << " S = " << s << " mode "
                << mode << " seed " << seed;
        }
    };
    each_state({1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 24, 25, 33, 34}, reps, compare);
    if (r.reference != &Implementation::gm18) each_state({104, 113}, reps, compare);
}

INSTANTIATE_TEST_SUITE_P(Routines, VectorPaths, ::testing::ValuesIn(kRoutines),
                         [](const auto& info) { return std::string(info.param.name); });

// GM18 on triples as a real parameter set has them: most settled (all six positions alike, or
// all zero with either sign), a few given at some positions only, so that within one block some
// tile triples need no filling and others a few triples; past the sizes of one sub-cube, with
// edge tiles and without, and at N = 75, where the blocks are big enough that the next rows are
// asked for ahead.
TEST(Gm18VectorPaths, MostlySettledTriplesOnBothPathsAsTheReference) {
    if (!isa::cpu_has_avx2()) GTEST_SKIP() << "this CPU has no AVX2: only the SSE2 path runs";
    const Routine& r = kRoutines[0];
    const auto lay_out_settled = [&](std::int64_t n, std::int64_t s, std::uint64_t seed) {
        lay_out(r, n, s, 0, seed);
        std::mt19937_64 rng(seed);
        for (std::int64_t slot : {193, 778, 779, 780, 781})
            for (std::int64_t set = 0; set < s; ++set)
                for (std::int64_t i = 0; i < n; ++i)
                    for (std::int64_t j = i; j < n; ++j)
                        for (std::int64_t k = j; k < n; ++k) {
                            const std::int64_t at[6] = {
                                k + n * i + n * n * j, k + n * j + n * n * i,
                                i + n * j + n * n * k, i + n * k + n * n * j,
                                j + n * i + n * n * k, j + n * k + n * n * i};
                            const std::uint64_t kind = rng() % 20, some = rng();
                            emu::Word v = random_word(rng);
                            if (kind < 9 && (static_cast<std::uint64_t>(v) << 1) == 0) v = w(1.5);
                            for (int p = 0; p < 6; ++p) {
                                const bool sign = (some >> (8 + p)) & 1;
                                const emu::Word zero = sign ? w(-0.0) : w(0.0);
                                const bool given = kind < 9 || (kind == 19 && ((some >> p) & 1));
                                emu::set_word(slot, n * n * n * set + at[p], given ? v : zero);
                            }
                        }
    };
    const auto after_settled = [&](tobrix::test::Routine run, isa::Isa path, std::int64_t n,
                                   std::int64_t s, std::uint64_t seed) {
        lay_out_settled(n, s, seed);
        EXPECT_EQ(isa::force(path), path);
        run_within(run, s, {188, 189, 190, 191, 192, 193, 194, 778, 779, 780, 781});
        std::vector<Words> blocks;
        for (std::int64_t slot : r.slots) blocks.push_back(emu::words(slot));
        return blocks;
    };
    std::uint64_t seed = 100;
    for (std::int64_t n : {8, 9, 16, 17, 24, 33, 34, 41, 75})
        for (std::int64_t s : {1, 2}) {
            if (n == 75 && s == 2) continue;
            ++seed;
            const std::vector<Words> sse2 = after_settled(r.run, isa::Isa::sse2, n, s, seed);
            const std::vector<Words> avx2 = after_settled(r.run, isa::Isa::avx2, n, s, seed);
            const std::vector<Words> reference =
                after_settled(kReference.*r.reference, isa::Isa::sse2, n, s, seed);
            for (std::size_t b = 0; b < r.slots.size(); ++b) {
                ASSERT_EQ(sse2[b], avx2[b])
                    << "slot " << r.slots[b] << " N = " << n << " S = " << s;
                ASSERT_EQ(sse2[b], reference[b])
                    << "slot " << r.slots[b] << " N = " << n << " S = " << s;
            }
        }
    isa::force(isa::cpu_has_avx2() ? isa::Isa::avx2 : isa::Isa::sse2);
}

// The electrolyte routines: phase 1 in a component-pair block (stride words per pair, the value
// in word `field`), phases 2 to 4 in a packed block.
struct PairRoutine {
    const char* name;
    void (*run)(const std::int64_t*) noexcept;
    RoutineOf reference;
    std::int64_t pair_slot, stride, packed_slot;
};

void PrintTo(const PairRoutine& r, std::ostream* os) {
    *os << r.name;
}

const PairRoutine kPairRoutines[] = {
    {"GM081", tobrix::enrtl::gm081, &Implementation::gm081, 178, 1, 179},
    {"GM081E", tobrix::enrtl::gm081e, &Implementation::gm081e, 480, 8, 179},
    {"GM051E", tobrix::enrtl::gm051e, &Implementation::gm051e, 480, 8, 1459},
};

// A pair value as the kept-value rule sees it, against the defaults 0.3 and 0.2 and the host's
// tolerance 1e-6: mostly a default, so that quiet runs of several pairs are common, else a value
// within or beyond the tolerance of one, another value, a negative one, a NaN or the marker.
emu::Word random_pair_word(std::mt19937_64& rng) {
    static const emu::Word kWords[] = {
        w(0.3 + 5e-7), w(0.2 - 5e-7), w(0.3 + 2e-6), w(0.2), w(0.3), w(0.1),
        w(0.7),        w(-0.4),       kNanWord,      w(M),   w(0.0), 1 /* subnormal */,
    };
    const std::uint64_t r = rng();
    if (r % 2 == 0) return w(r % 4 == 0 ? 0.3 : 0.2);
    return kWords[(r >> 8) % std::size(kWords)];
}

// N components of random kinds and charges, usually numbered in order within each kind, at
// times out of order or with a number out of range; both blocks random, and the substitution's
// switches, designated component and per-component values set at random.
void lay_out_pairs(const PairRoutine& r, std::int64_t n, std::int64_t s, std::int64_t mode,
                   std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    emu::reset();
    std::vector<emu::Component> components;
    static const double kCharges[] = {0.0, 1.0, -1.0, 2.0, -2.0};
    for (std::int64_t x = 0; x < n; ++x)
        components.push_back({"C" + std::to_string(x), kCharges[rng() % std::size(kCharges)]});
    emu::set_components(components);
    emu::set_mode(mode);
    if (rng() % 3 == 0) {
        const std::int64_t x = static_cast<std::int64_t>(rng() % n);
        emu::set_real(180 + static_cast<std::int64_t>(rng() % 3), x,
                      static_cast<double>(rng() % (n + 2)));
    }
    std::int64_t count[3] = {0, 0, 0};
    for (const emu::Component& c : components) ++count[c.charge == 0.0 ? 0 : c.charge > 0 ? 1 : 2];
    const std::int64_t nm = count[0], nc = count[1], na = count[2];
    const std::int64_t packed = nc * na * (2 * nm + nc + na - 2);
    emu::layout(r.pair_slot, r.stride * n * n * s);
    for (std::int64_t e = 0; e < emu::block_words(r.pair_slot); ++e)
        emu::set_word(r.pair_slot, e, random_pair_word(rng));
    emu::layout(r.packed_slot, packed * s);
    for (std::int64_t e = 0; e < packed * s; ++e)
        emu::set_word(r.packed_slot, e, random_pair_word(rng));
    emu::layout(360, n);
    for (std::int64_t e = 0; e < n; ++e) emu::set_real(360, e, rng() % 2 ? 0.0 : 2 * M);
    emu::set_switch(rng() % 2 ? 71 : 74, static_cast<emu::Word>(rng() % 2));
    emu::set_designated(static_cast<std::int64_t>(rng() % (n + 1)));
    emu::set_gate_answer(static_cast<emu::Word>(rng() % 2));
}

// Both blocks, the size cells, and what the host printed, after one call on the given path.
struct PairOutcome {
    std::vector<Words> blocks;
    std::array<emu::Word, 6> size_cells;
    std::vector<std::string> printed;
    bool operator==(const PairOutcome&) const = default;
};

PairOutcome pairs_after(const PairRoutine& r, tobrix::test::Routine run, isa::Isa path,
                        std::int64_t n, std::int64_t s, std::int64_t mode, std::uint64_t seed) {
    lay_out_pairs(r, n, s, mode, seed);
    EXPECT_EQ(isa::force(path), path);
    run_within(run, s, {r.pair_slot, r.packed_slot}, {"WUXA_PPSCLR", "KEL_ERROUT"});
    return {{emu::words(r.pair_slot), emu::words(r.packed_slot)},
            emu::size_cells(),
            emu::printed_lines()};
}

class PairVectorPaths : public ::testing::TestWithParam<PairRoutine> {
  protected:
    void TearDown() override { isa::force(isa::cpu_has_avx2() ? isa::Isa::avx2 : isa::Isa::sse2); }
};

TEST_P(PairVectorPaths, SameWordsAndWarningsOnBothPathsAsTheReference) {
    if (!isa::cpu_has_avx2()) GTEST_SKIP() << "this CPU has no AVX2: only the SSE2 path runs";
    const PairRoutine& r = GetParam();
    each_state(
        {1, 3, 5, 6, 8, 9, 12, 17, 30}, [](std::int64_t) { return 4; },
        [&](std::int64_t n, std::int64_t s, std::int64_t mode, std::uint64_t seed) {
            const PairOutcome sse2 = pairs_after(r, r.run, isa::Isa::sse2, n, s, mode, seed);
            const PairOutcome avx2 = pairs_after(r, r.run, isa::Isa::avx2, n, s, mode, seed);
            const PairOutcome reference =
                pairs_after(r, kReference.*r.reference, isa::Isa::sse2, n, s, mode, seed);
            for (std::size_t b = 0; b < 2; ++b) {
                ASSERT_EQ(sse2.blocks[b], avx2.blocks[b])
                    << r.name << " block " << b << " N = " << n << " S = " << s << " seed " << seed;
                ASSERT_EQ(sse2.blocks[b], reference.blocks[b])
                    << r.name << " block " << b << " N = " << n << " S = " << s << " seed " << seed;
            }
            // The size cells and every printed warning, in order.
            ASSERT_EQ(sse2, avx2) << r.name << " N = " << n << " seed " << seed;
            ASSERT_EQ(sse2, reference) << r.name << " N = " << n << " seed " << seed;
        });
}

INSTANTIATE_TEST_SUITE_P(Routines, PairVectorPaths, ::testing::ValuesIn(kPairRoutines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VectorIsa, ForcedPathHoldsAndFallsBackWithoutAvx2) {
    EXPECT_EQ(isa::force(isa::Isa::sse2), isa::Isa::sse2);
    EXPECT_EQ(isa::selected(), isa::Isa::sse2);
    const isa::Isa wide = isa::force(isa::Isa::avx2);
    EXPECT_EQ(wide, isa::cpu_has_avx2() ? isa::Isa::avx2 : isa::Isa::sse2);
    EXPECT_EQ(isa::selected(), wide);
}

// The library reads the CPU as the compiler's own runtime does (it too asks for OSXSAVE and for
// the SSE and AVX state in XCR0): a misread word would otherwise leave an AVX2 machine on the
// SSE2 path, and the tests that compare both paths would only skip.
TEST(VectorIsa, CpuReadAsTheCompilerRuntimeReadsIt) {
    __builtin_cpu_init();
    EXPECT_EQ(isa::cpu_has_avx2(), __builtin_cpu_supports("avx2") != 0);
}

// The decision on the CPU's and the operating system's words. Words that cpu_has_avx2() would
// not have read (XCR0 without OSXSAVE, leaf 7 beyond the highest leaf) hold what would pass, so
// that only the check that refuses them stands between them and AVX2.
TEST(VectorIsa, Avx2OnlyWhereTheCpuAndTheOperatingSystemAllowIt) {
    constexpr unsigned osxsave = 1u << 27, avx = 1u << 28, avx2 = 1u << 5;
    struct Case {
        const char* what;
        isa::CpuWords words;
        bool usable;
    };
    const Case cases[] = {
        {"AVX, AVX2, XSAVE on, SSE and AVX state saved", {7, osxsave | avx, 0x7, avx2}, true},
        {"more leaves, bits and state", {0x20, ~0u, ~0u, ~0u}, true},
        {"only the bits that matter", {7, osxsave | avx, 0x6, avx2}, true},
        {"no OSXSAVE", {7, avx, 0x7, avx2}, false},
        {"no AVX", {7, osxsave, 0x7, avx2}, false},
        {"XCR0 without bit 1", {7, osxsave | avx, 0x5, avx2}, false},
        {"XCR0 without bit 2", {7, osxsave | avx, 0x3, avx2}, false},
        {"XCR0 zero", {7, osxsave | avx, 0, avx2}, false},
        {"no AVX2 bit", {7, osxsave | avx, 0x7, ~avx2}, false},
        {"leaf 7 absent", {6, osxsave | avx, 0x7, avx2}, false},
        {"leaf 1 absent", {0, osxsave | avx, 0x7, avx2}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(isa::avx2_usable(c.words), c.usable) << c.what;
}

} // namespace
