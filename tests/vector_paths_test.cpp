// The SSE2 and AVX2 paths of the vector loops against each other, word for word, on host states
// that mix every kind of word the rules tell apart (zeros of both signs, the marker and values
// around it, NaNs, subnormals, ordinary values) at sizes around the lane widths and the tiles.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include "common/vector_isa.h"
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
     {188, 189, 190, 191, 192, 194, 193, 778, 779, 780, 781},
     {},
     model_words},
    {"GM18A", tobrix::models::gm18a, {166, 167, 168, 169, 171}, {13, 165, 170}, model_words},
    {"GMSA81", tobrix::models::gmsa81, {204, 207, 205, 206, 212, 213}, {13, 364}, model_words},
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

// Every block of the routine after one call on the given path.
std::vector<Words> after(const Routine& r, isa::Isa path, std::int64_t n, std::int64_t s,
                         std::int64_t mode, std::uint64_t seed) {
    lay_out(r, n, s, mode, seed);
    EXPECT_EQ(isa::force(path), path);
    run_within(r.run, s, {188, 189, 190, 191, 192, 193, 194, 778, 779, 780, 781,
                          166, 167, 168, 169, 171, 204, 205, 206, 207, 212, 213},
               {"HOLVEN_MSDIEL", "HOLVEN_FRENE"});
    std::vector<Words> blocks;
    for (std::int64_t slot : r.slots) blocks.push_back(emu::words(slot));
    return blocks;
}

class VectorPaths : public ::testing::TestWithParam<Routine> {
  protected:
    void TearDown() override { isa::force(isa::cpu_has_avx2() ? isa::Isa::avx2 : isa::Isa::sse2); }
};

TEST_P(VectorPaths, SameWordsOnBothPaths) {
    if (!isa::cpu_has_avx2()) GTEST_SKIP() << "this CPU has no AVX2: only the SSE2 path runs";
    const Routine& r = GetParam();
    std::uint64_t seed = 1;
    for (std::int64_t n : {1, 2, 3, 4, 5, 7, 16, 17, 33}) {
        for (std::int64_t s : {1, 2}) {
            for (std::int64_t mode : {0, 100}) {
                for (int rep = 0; rep < 3; ++rep, ++seed) {
                    const std::vector<Words> sse2 = after(r, isa::Isa::sse2, n, s, mode, seed);
                    const std::vector<Words> avx2 = after(r, isa::Isa::avx2, n, s, mode, seed);
                    for (std::size_t b = 0; b < r.slots.size(); ++b)
                        ASSERT_EQ(sse2[b], avx2[b])
                            << r.name << " slot " << r.slots[b] << " N = " << n << " S = " << s
                            << " mode " << mode << " seed " << seed;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Routines, VectorPaths, ::testing::ValuesIn(kRoutines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VectorIsa, ForcedPathHoldsAndFallsBackWithoutAvx2) {
    EXPECT_EQ(isa::force(isa::Isa::sse2), isa::Isa::sse2);
    EXPECT_EQ(isa::selected(), isa::Isa::sse2);
    const isa::Isa wide = isa::force(isa::Isa::avx2);
    EXPECT_EQ(wide, isa::cpu_has_avx2() ? isa::Isa::avx2 : isa::Isa::sse2);
    EXPECT_EQ(isa::selected(), wide);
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
