#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "implementations.h"
#include "model_support.h"

using namespace tobrix::test;

namespace {

// Slot 193 is absent because it holds triples, although its number falls among the pair slots; its
// block has N^3 words per data set instead of 5N^2.
constexpr std::array<std::int64_t, 6> kPairSlots{188, 189, 190, 191, 192, 194};
constexpr std::array<std::int64_t, 5> kTripleSlots{193, 778, 779, 780, 781};

class Gm18 : public EachImplementation {
  protected:
    // The store is global to the process, so slots and mode left by an earlier test would
    // otherwise still be there.
    void SetUp() override { emu::reset(); }

    // Every block laid out for N components and S data sets, filled with `fill`.
    void host(std::int64_t n, std::int64_t s, std::int64_t mode = 0, emu::Word fill = 0) {
        emu::set_component_count(n);
        emu::set_mode(mode);
        // Five coefficients per ordered pair: N = 2, S = 1 gives 20 words, with pair (0, 1) at 10
        // to 14 and pair (1, 0) at 5 to 9.
        for (std::int64_t slot : kPairSlots) emu::layout(slot, 5 * n * n * s, fill);
        for (std::int64_t slot : kTripleSlots) emu::layout(slot, n * n * n * s, fill);
    }

    static void run(std::int64_t s) {
        // These are the slots of both arrays above; a slot added to one of them has to be added
        // here too.
        run_within(impl().gm18, s, {188, 189, 190, 191, 192, 193, 194, 778, 779, 780, 781});
    }
};

TEST_P(Gm18, NothingToDo) {
    for (std::int64_t s : {std::int64_t{0}, std::int64_t{-1}, kMostNegative}) {
        // The blocks always cover one data set, since a size computed from a zero or negative s
        // would leave nothing to disturb.
        host(2, 1, 0, w(M));
        // Word 10 is coefficient 0 of pair (0, 1) and its partner, word 5, holds the marker. Were
        // the data set processed, word 5 would become 0.0, so an ignored count cannot pass
        // unnoticed.
        emu::set_real(188, 10, 0.0);
        emu::set_real(778, 3, 5.0);
        run_unchanged(impl().gm18, s);
    }
    // With N = 0 every block is empty, even though S asks for one data set.
    host(0, 1);
    run_unchanged(impl().gm18, 1);
    // N = 1: only the diagonal pair and the triple (0, 0, 0), neither of which changes.
    for (std::int64_t mode : {0, 100}) {
        // Word 2 of slot 189 is a diagonal coefficient of data set 0, and word 1 of slot 193 is
        // the only triple of data set 1.
        host(1, 2, mode, w(M));
        emu::set_real(189, 2, 0.0);
        emu::set_real(193, 1, 0.0);
        run_unchanged(impl().gm18, 2);
    }
}

// In both modes; a second call changes nothing.
const PairCase kPairCases[] = {
    {"zero filled from the other side", 189, 2, w(0.0), w(4.0), w(4.0), w(0.0)},
    {"given value wins", 189, 2, w(3.0), w(4.0), w(3.0), w(3.0)},
    {"negative zero is zero", 192, 4, w(-0.0), w(-3.0), w(-3.0), w(-0.0)},
    {"both zero keep the first zero's sign", 191, 1, w(-0.0), w(0.0), w(-0.0), w(-0.0)},
    {"NaN is a value", 190, 3, kNanWord, w(2.0), kNanWord, kNanWord},
    {"NaN fills a zero", 190, 3, w(0.0), kNanWord, kNanWord, w(0.0)},
    {"188 c0: marker filled", 188, 0, w(M), w(2.5), w(2.5), w(M)},
    {"188 c0: both markers become zero", 188, 0, w(M), w(M), w(0.0), w(M)},
    {"188 c0: above the marker is missing", 188, 0, w(2 * M), w(2.5), w(2.5), w(2 * M)},
    {"188 c0: infinity is missing", 188, 0, w(INFINITY), w(-0.0), w(0.0), w(INFINITY)},
    {"188 c0: marker on the far side", 188, 0, w(0.0), w(M), w(0.0), w(0.0)},
    {"188 c0: just below the marker is given", 188, 0, w(std::nextafter(M, 0.0)), w(2.5),
     w(std::nextafter(M, 0.0)), w(std::nextafter(M, 0.0))},
    {"188 c0: NaN is given", 188, 0, kNanWord, w(M), kNanWord, kNanWord},
    {"194 c0: marker filled", 194, 0, w(M), w(-1.5), w(-1.5), w(M)},
    {"189 c0: marker is a value", 189, 0, w(M), w(2.5), w(M), w(M)},
    {"189 c0: both markers stay", 189, 0, w(M), w(M), w(M), w(M)},
    {"189 c0: above the marker is a value", 189, 0, w(2 * M), w(2.5), w(2 * M), w(2 * M)},
    {"189 c0: marker fills a zero", 189, 0, w(0.0), w(M), w(M), w(0.0)},
    {"188 c1: marker is a value", 188, 1, w(M), w(2.5), w(M), w(M)},
};

TEST_P(Gm18, PairCases) {
    for (const PairCase& t : kPairCases) {
        for (std::int64_t mode : {0, 100}) {
            SCOPED_TRACE(testing::Message() << t.what << ", mode " << mode);
            host(2, 1, mode);
            // The expectation depends on the mode: the table's last two columns are the result for
            // mode 0 and for mode 100. The latter always equals the first given word, because mode
            // 100 mirrors that word without filling it from the other side.
            const Words expected = lay_out_pair_case(t, mode);
            run(1);
            EXPECT_EQ(emu::words(t.slot), expected);
            run(1);
            EXPECT_EQ(emu::words(t.slot), expected);
        }
    }
}

// N = 3, S = 2: every pair of every data set, both directions, the diagonal left alone.
// Below the diagonal word (p > q) holds a distinct value, above it zero.
TEST_P(Gm18, EveryPairOfEveryDataSet) {
    // Each index has its own decimal digit, so a misplaced word tells where it came from: s = 1, p
    // = 2, q = 0, c = 3 gives 1204.
    auto value = [](std::int64_t s, std::int64_t p, std::int64_t q, std::int64_t c) {
        return 1000.0 * s + 100.0 * p + 10.0 * q + c + 1.0;
    };
    // The first index runs faster than the second: (s, p, q, c) = (1, 2, 0, 3) is word 58, and its
    // mirror (1, 0, 2, 3) is word 78.
    auto element = [](std::int64_t s, std::int64_t p, std::int64_t q, std::int64_t c) {
        return 45 * s + 15 * q + 5 * p + c;
    };
    for (std::int64_t mode : {0, 100}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        host(3, 2, mode);
        Words expected(90, 0);
        for (std::int64_t s = 0; s < 2; ++s)
            for (std::int64_t p = 0; p < 3; ++p)
                for (std::int64_t q = 0; q < 3; ++q)
                    for (std::int64_t c = 0; c < 5; ++c) {
                        if (p > q) emu::set_real(190, element(s, p, q, c), value(s, p, q, c));
                        if (p == q) {
                            emu::set_real(190, element(s, p, q, c), M);
                            expected[element(s, p, q, c)] = w(M);
                        }
                        // In mode 100 the zero above the diagonal is copied over the value below
                        // it, so off-diagonal words are expected to stay zero.
                        if (p != q && mode != 100)
                            expected[element(s, p, q, c)] =
                                w(value(s, std::max(p, q), std::min(p, q), c));
                    }
        run(2);
        EXPECT_EQ(emu::words(190), expected);
    }
}

// Diagonal words are never read nor written, not even at the marker in slots 188 and 194; off
// the diagonal a marker outside coefficient 0 of those slots is mirrored as a value.
TEST_P(Gm18, DiagonalAndMarkerWords) {
    for (std::int64_t mode : {0, 100}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        host(2, 2, mode, w(M));
        run(2);
        for (std::int64_t slot : kPairSlots) {
            Words expected(40, w(M));
            // With N = 2, words 5 and 10 are coefficient 0 of the two off-diagonal words of data
            // set 0, and 25 and 30 those of data set 1. Both sides are missing there, so they
            // become 0.0.
            if ((slot == 188 || slot == 194) && mode != 100)
                for (std::int64_t e : {5, 10, 25, 30}) expected[e] = w(0.0);
            EXPECT_EQ(emu::words(slot), expected) << "slot " << slot;
        }
    }
}

// Triple (x, y, z) of data set s, N = 3, is element 27s + x + 3y + 9z.
struct Entry {
    std::int64_t x, y, z;
    emu::Word value;
};
// One triple block before and after the call; the same outcome is expected in both modes.
struct TripleCase {
    const char* what;
    std::int64_t slot;
    std::int64_t set;
    std::vector<Entry> before;
    std::vector<Entry> after; // every other word of the block stays zero
};

// Meant for three different indices; a triple with a repeated index has only three distinct words,
// which the cases list by hand.
std::vector<Entry> permutations(std::int64_t i, std::int64_t j, std::int64_t k, emu::Word v) {
    return {{i, j, k, v}, {i, k, j, v}, {j, i, k, v}, {j, k, i, v}, {k, i, j, v}, {k, j, i, v}};
}

const TripleCase kTripleCases[] = {
    {"position 3 comes before position 6",
     778,
     0,
     {{0, 1, 2, w(5.0)}, {1, 2, 0, w(7.0)}},
     permutations(0, 1, 2, w(5.0))},
    {"position 1 comes first",
     193,
     1,
     {{2, 0, 1, w(-2.0)}, {0, 1, 2, w(5.0)}},
     permutations(0, 1, 2, w(-2.0))},
    {"repeated index: (0, 0, 1)",
     779,
     0,
     {{0, 1, 0, w(3.0)}},
     {{0, 0, 1, w(3.0)}, {0, 1, 0, w(3.0)}, {1, 0, 0, w(3.0)}}},
    {"repeated index: position 1 T(1, 0, 0) wins",
     780,
     0,
     {{1, 0, 0, w(2.0)}, {0, 1, 0, w(3.0)}},
     {{0, 0, 1, w(2.0)}, {0, 1, 0, w(2.0)}, {1, 0, 0, w(2.0)}}},
    {"repeated index: (0, 0, 1), position 2 T(0, 0, 1) before position 3 T(0, 1, 0)",
     779,
     1,
     {{0, 1, 0, w(6.0)}, {0, 0, 1, w(4.0)}},
     {{0, 0, 1, w(4.0)}, {0, 1, 0, w(4.0)}, {1, 0, 0, w(4.0)}}},
    {"repeated index: (0, 1, 1), position 2 T(1, 1, 0) wins",
     781,
     1,
     {{0, 1, 1, w(4.0)}, {1, 1, 0, w(6.0)}},
     {{0, 1, 1, w(6.0)}, {1, 0, 1, w(6.0)}, {1, 1, 0, w(6.0)}}},
    {"all non-zero and different: unchanged",
     778,
     0,
     {{2, 0, 1, w(1.0)},
      {2, 1, 0, w(2.0)},
      {0, 1, 2, w(3.0)},
      {0, 2, 1, w(4.0)},
      {1, 0, 2, w(5.0)},
      {1, 2, 0, w(6.0)}},
     {{2, 0, 1, w(1.0)},
      {2, 1, 0, w(2.0)},
      {0, 1, 2, w(3.0)},
      {0, 2, 1, w(4.0)},
      {1, 0, 2, w(5.0)},
      {1, 2, 0, w(6.0)}}},
    {"three equal indices: one word, never changed",
     778,
     0,
     {{1, 1, 1, w(9.0)}},
     {{1, 1, 1, w(9.0)}}},
    {"a NaN first is copied bit for bit",
     779,
     0,
     {{2, 0, 1, kNanWord}, {0, 1, 2, w(5.0)}},
     permutations(0, 1, 2, kNanWord)},
    {"negative zero counts as zero",
     780,
     0,
     {{2, 0, 1, w(-0.0)}, {1, 2, 0, w(5.0)}},
     permutations(0, 1, 2, w(5.0))},
    {"the marker is a value",
     781,
     0,
     {{2, 1, 0, w(M)}, {0, 1, 2, w(5.0)}},
     permutations(0, 1, 2, w(M))},
};

TEST_P(Gm18, TripleCases) {
    for (const TripleCase& t : kTripleCases) {
        for (std::int64_t mode : {0, 100}) {
            SCOPED_TRACE(testing::Message() << t.what << ", mode " << mode);
            host(3, 2, mode);
            auto at = [&t](const Entry& e) { return 27 * t.set + e.x + 3 * e.y + 9 * e.z; };
            for (const Entry& e : t.before) emu::set_word(t.slot, at(e), e.value);
            // Covers both data sets, so the one the case does not use must remain zero.
            Words expected(54, 0);
            for (const Entry& e : t.after) expected[at(e)] = e.value;
            run(2);
            EXPECT_EQ(emu::words(t.slot), expected);
            // After a fill all permutations are equal and non-zero, so a repeated call must find
            // nothing to do.
            run(2);
            EXPECT_EQ(emu::words(t.slot), expected);
        }
    }
}

// --- Sizes that reach the lanes and the tiles ----------------------------------------------------

// Around the lane widths and past the tiles of 16: the one-wide edge tile at 17 and 33, a
// two-wide one at 34.
constexpr std::int64_t kSizes[] = {8, 9, 16, 17, 33, 34};

// Every pair i < j of both data sets takes the next row of kPairCases (19 rows, so the rows
// fall on every place in a tile), written into that row's slot and coefficient: the whole
// blocks come out word for word, in both modes.
TEST_P(Gm18, PairCasesOnEveryPairAtTileSizes) {
    for (std::int64_t n : kSizes) {
        for (std::int64_t mode : {0, 100}) {
            SCOPED_TRACE(testing::Message() << "N = " << n << ", mode " << mode);
            host(n, 2, mode);
            std::vector<Words> expected;
            for (std::int64_t slot : kPairSlots) expected.push_back(emu::words(slot));
            std::size_t row = 0;
            for (std::int64_t s = 0; s < 2; ++s)
                for (std::int64_t i = 0; i < n; ++i)
                    for (std::int64_t j = i + 1; j < n; ++j) {
                        const PairCase& t = kPairCases[row++ % std::size(kPairCases)];
                        const std::int64_t ij = 5 * (n * n * s + n * j + i) + t.c;
                        const std::int64_t ji = 5 * (n * n * s + n * i + j) + t.c;
                        emu::set_word(t.slot, ij, t.ij);
                        emu::set_word(t.slot, ji, t.ji);
                        const std::size_t b = static_cast<std::size_t>(
                            std::find(kPairSlots.begin(), kPairSlots.end(), t.slot) -
                            kPairSlots.begin());
                        expected[b][ij] = expected[b][ji] = mode == 100 ? t.mirrored : t.filled;
                    }
            run(2);
            for (std::size_t b = 0; b < kPairSlots.size(); ++b)
                EXPECT_EQ(emu::words(kPairSlots[b]), expected[b]) << "slot " << kPairSlots[b];
        }
    }
}

// The positions of triple i <= j <= k in the order of the rule, T(x, y, z) at x + Ny + N^2 z:
// T(k,i,j), T(k,j,i), T(i,j,k), T(i,k,j), T(j,i,k), T(j,k,i). With two indices equal only three
// are distinct, each met twice: the first three distinct ones in that order.
std::vector<std::int64_t> rule_positions(std::int64_t n, std::int64_t i, std::int64_t j,
                                         std::int64_t k) {
    const auto t = [n](std::int64_t x, std::int64_t y, std::int64_t z) {
        return x + n * y + n * n * z;
    };
    const std::int64_t all[6] = {t(k, i, j), t(k, j, i), t(i, j, k),
                                 t(i, k, j), t(j, i, k), t(j, k, i)};
    std::vector<std::int64_t> distinct;
    for (std::int64_t e : all)
        if (std::find(distinct.begin(), distinct.end(), e) == distinct.end()) distinct.push_back(e);
    return distinct;
}

// Every triple of both data sets of every block gets its own set of given positions (the sets
// taken in turn, from a different place in each block), given words holding values of their
// own and the others zeros of either sign. Unless none or all of its positions are given, a
// triple ends with its first given word, in the order of the rule, in every position; a triple
// i = j = k is one word that never changes. Two given positions of a triple with a repeated
// index are among the rows, the first of them neither of the two.
TEST_P(Gm18, EveryTripleAtTileSizes) {
    for (std::int64_t n : kSizes) {
        SCOPED_TRACE(testing::Message() << "N = " << n);
        host(n, 2);
        std::int64_t next = 0; // a value of its own for every given word
        for (std::size_t b = 0; b < kTripleSlots.size(); ++b) {
            const std::int64_t slot = kTripleSlots[b];
            Words before(static_cast<std::size_t>(2 * n * n * n), 0);
            std::uint64_t row = 5 * b;
            for (std::int64_t s = 0; s < 2; ++s)
                for (std::int64_t i = 0; i < n; ++i)
                    for (std::int64_t j = i; j < n; ++j)
                        for (std::int64_t k = j; k < n; ++k) {
                            const std::vector<std::int64_t> at = rule_positions(n, i, j, k);
                            const std::uint64_t sets = std::uint64_t{1} << at.size();
                            const std::uint64_t given = row++ % sets;
                            for (std::size_t p = 0; p < at.size(); ++p)
                                before[static_cast<std::size_t>(n * n * n * s + at[p])] =
                                    given >> p & 1 ? w(static_cast<double>(++next))
                                                   : w(p % 2 ? -0.0 : 0.0);
                        }
            for (std::size_t e = 0; e < before.size(); ++e)
                emu::set_word(slot, static_cast<std::int64_t>(e), before[e]);
        }
        std::vector<Words> expected;
        for (std::int64_t slot : kTripleSlots) {
            Words after = emu::words(slot);
            for (std::int64_t s = 0; s < 2; ++s)
                for (std::int64_t i = 0; i < n; ++i)
                    for (std::int64_t j = i; j < n; ++j)
                        for (std::int64_t k = j; k < n; ++k) {
                            std::vector<std::size_t> at;
                            for (std::int64_t e : rule_positions(n, i, j, k))
                                at.push_back(static_cast<std::size_t>(n * n * n * s + e));
                            const auto first = std::find_if(at.begin(), at.end(), [&](auto e) {
                                return after[e] != w(0.0) && after[e] != w(-0.0);
                            });
                            const bool all = std::all_of(at.begin(), at.end(), [&](auto e) {
                                return after[e] != w(0.0) && after[e] != w(-0.0);
                            });
                            if (first == at.end() || all) continue;
                            const emu::Word v = after[*first];
                            for (std::size_t e : at) after[e] = v;
                        }
            expected.push_back(after);
        }
        run(2);
        for (std::size_t b = 0; b < kTripleSlots.size(); ++b)
            EXPECT_EQ(emu::words(kTripleSlots[b]), expected[b]) << "slot " << kTripleSlots[b];
    }
}

TOBRIX_FOR_EACH_IMPLEMENTATION(Gm18);

} // namespace
