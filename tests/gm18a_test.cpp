#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "implementations.h"
#include "model_support.h"

using namespace tobrix::test;

namespace {

constexpr std::array<std::int64_t, 5> kPairSlots{166, 167, 168, 169, 171};

// Exact results of the estimate for one cation-anion pair: charges +1 and -1, a = (0.5, 0.25),
// b = (2.0, 3.0); est = 9.262500166893005.
constexpr double kEst166 = 2.7787500500679014;
constexpr double kEst167 = 6.483750116825103;

class Gm18a : public EachImplementation {
  protected:
    void SetUp() override { emu::reset(); }

    // Charges, per-component values a (slot 165) and b (slot 170), pair blocks of zeros.
    void host(const std::vector<double>& charges, const std::vector<double>& a,
              const std::vector<double>& b, std::int64_t s, std::int64_t mode = 0,
              emu::Word fill = 0) {
        const auto n = static_cast<std::int64_t>(charges.size());
        emu::set_component_count(n);
        emu::set_mode(mode);
        emu::layout_reals(13, charges);
        emu::layout_reals(165, a);
        emu::layout_reals(170, b);
        for (std::int64_t slot : kPairSlots) emu::layout(slot, 5 * n * n * s, fill);
    }

    static void run(std::int64_t s) { run_within(impl().gm18a, s, {166, 167, 168, 169, 171}); }
};

TEST_P(Gm18a, NothingToDo) {
    for (std::int64_t s : {std::int64_t{0}, std::int64_t{-1}, kMostNegative}) {
        host({1.0, -1.0}, {0.5, 0.25}, {2.0, 3.0}, 1, 0, w(M));
        emu::set_real(167, 10, 0.0);
        run_unchanged(impl().gm18a, s);
    }
    host({}, {}, {}, 1);
    emu::layout(166, 20, w(M));
    run_unchanged(impl().gm18a, 1);
}

// That cation-anion pair (0, 1), N = 2, with X166 missing on both sides and X167 = 9.0 / 8.0. The
// estimate is made in every mode, so both modes give the same blocks. X(0, 1, 0) is element
// 10, X(1, 0, 0) element 5.
struct EstimateCase {
    const char* what;
    double z0, z1, tol;
    std::vector<double> a, b;
    double x166, x167; // both words after
};

const std::vector<double> kA{0.5, 0.25};
const std::vector<double> kB{2.0, 3.0};

const EstimateCase kEstimateCases[] = {
    {"cation and anion", 1.0, -1.0, 1e-6, kA, kB, kEst166, kEst167},
    {"anion and cation", -1.0, 1.0, 1e-6, kA, kB, kEst166, kEst167},
    {"two cations", 1.0, 1.0, 1e-6, kA, kB, 0.0, 9.0},
    {"molecule and anion", 0.0, -1.0, 1e-6, kA, kB, 0.0, 9.0},
    {"product exactly -tol", 0.5, -1.0, 0.5, kA, kB, kEst166, kEst167},
    {"product just above -tol", 0.4, -1.0, 0.5, kA, kB, 0.0, 9.0},
    {"NaN charge", NAN, 1.0, 1e-6, kA, kB, kEst166, kEst167},
    {"a_i missing", 1.0, -1.0, 1e-6, {M, 0.25}, kB, 0.0, 9.0},
    {"a_j missing", 1.0, -1.0, 1e-6, {0.5, M}, kB, 0.0, 9.0},
    {"b_i missing", 1.0, -1.0, 1e-6, kA, {M, 3.0}, 0.0, 9.0},
    {"b_j missing", 1.0, -1.0, 1e-6, kA, {2.0, M}, 0.0, 9.0},
};

TEST_P(Gm18a, Estimate) {
    for (const EstimateCase& t : kEstimateCases) {
        for (std::int64_t mode : {0, 100}) {
            SCOPED_TRACE(testing::Message() << t.what << ", mode " << mode);
            host({t.z0, t.z1}, t.a, t.b, 1, mode);
            emu::set_tolerance(t.tol);
            emu::set_real(166, 10, M);
            emu::set_real(166, 5, M);
            emu::set_real(167, 10, 9.0);
            emu::set_real(167, 5, 8.0);
            Words x166(20, 0), x167(20, 0);
            x166[10] = x166[5] = w(t.x166);
            x167[10] = x167[5] = w(t.x167);
            run(1);
            EXPECT_EQ(emu::words(166), x166);
            EXPECT_EQ(emu::words(167), x167);
            run(1);
            EXPECT_EQ(emu::words(166), x166);
            EXPECT_EQ(emu::words(167), x167);
        }
    }
}

// Neutral components, so no estimate is made.
const PairCase kPairCases[] = {
    {"166 c0: marker filled", 166, 0, w(M), w(2.5), w(2.5), w(M)},
    {"166 c0: marker on the far side", 166, 0, w(2.5), w(M), w(2.5), w(2.5)},
    {"166 c0: marker against zero", 166, 0, w(M), w(0.0), w(0.0), w(M)},
    {"166 c0: negative zero against marker", 166, 0, w(-0.0), w(M), w(-0.0), w(-0.0)},
    {"166 c0: above the marker is a value", 166, 0, w(2 * M), w(2.5), w(2 * M), w(2 * M)},
    {"166 c0: NaN is a value", 166, 0, kNanWord, w(M), kNanWord, kNanWord},
    {"166 c1: marker is a value", 166, 1, w(M), w(2.5), w(M), w(M)},
    {"168 c0: marker is a value", 168, 0, w(M), w(2.5), w(M), w(M)},
    {"169 c0: two markers stay", 169, 0, w(M), w(M), w(M), w(M)},
    {"167 c3: zero filled", 167, 3, w(0.0), w(4.0), w(4.0), w(0.0)},
    {"171 c4: NaN fills a zero", 171, 4, w(0.0), kNanWord, kNanWord, w(0.0)},
    {"171 c2: given value wins", 171, 2, w(-1.0), w(4.0), w(-1.0), w(-1.0)},
};

TEST_P(Gm18a, PairCases) {
    for (const PairCase& t : kPairCases) {
        for (std::int64_t mode : {0, 100}) {
            SCOPED_TRACE(testing::Message() << t.what << ", mode " << mode);
            host({0.0, 0.0}, kA, kB, 1, mode);
            const Words expected = lay_out_pair_case(t, mode);
            run(1);
            EXPECT_EQ(emu::words(t.slot), expected);
        }
    }
}

// With mode 100 a marker mirrored onto both sides is estimated by the next call; with mode 0 the
// first call fills it and the second changes nothing.
TEST_P(Gm18a, SecondCall) {
    struct Case {
        std::int64_t mode;
        double x166_first, x167_first, x166_second, x167_second;
    };
    for (const Case& t : {Case{0, 2.5, 9.0, 2.5, 9.0}, Case{100, M, 9.0, kEst166, kEst167}}) {
        SCOPED_TRACE(testing::Message() << "mode " << t.mode);
        host({1.0, -1.0}, kA, kB, 1, t.mode);
        emu::set_real(166, 10, M);
        emu::set_real(166, 5, 2.5);
        emu::set_real(167, 10, 9.0);
        emu::set_real(167, 5, 8.0);
        Words x166(20, 0), x167(20, 0);
        x166[10] = x166[5] = w(t.x166_first);
        x167[10] = x167[5] = w(t.x167_first);
        run(1);
        EXPECT_EQ(emu::words(166), x166);
        EXPECT_EQ(emu::words(167), x167);
        x166[10] = x166[5] = w(t.x166_second);
        x167[10] = x167[5] = w(t.x167_second);
        run(1);
        EXPECT_EQ(emu::words(166), x166);
        EXPECT_EQ(emu::words(167), x167);
        run(1);
        EXPECT_EQ(emu::words(166), x166);
        EXPECT_EQ(emu::words(167), x167);
    }
}

// N = 1, S = 2: only the diagonal. X166(0, 0, 0) at the marker becomes 0.0, or, with a NaN
// charge, the estimate from a_0 and b_0 alone; every other diagonal word stays, M included.
TEST_P(Gm18a, Diagonal) {
    struct Case {
        double z;
        double x166, x167; // coefficient 0 of both data sets after
    };
    // est = ((0.5 + 0.5) + 2.0 * 2.0) * 1.35f + 0.15f = 6.900000125169754
    for (const Case& t : {Case{1.0, 0.0, M}, Case{NAN, 2.070000037550926, 4.830000087618828}}) {
        for (std::int64_t mode : {0, 100}) {
            SCOPED_TRACE(testing::Message() << "charge " << t.z << ", mode " << mode);
            host({t.z}, {0.5}, {2.0}, 2, mode, w(M));
            run(2);
            for (std::int64_t slot : kPairSlots) {
                Words expected(10, w(M));
                if (slot == 166) expected[0] = expected[5] = w(t.x166);
                if (slot == 167) expected[0] = expected[5] = w(t.x167);
                EXPECT_EQ(emu::words(slot), expected) << "slot " << slot;
            }
        }
    }
}

// N = 3, S = 2, every pair of every data set, the diagonal included. Slot 166 is missing
// everywhere at coefficient 0: pairs (0, 1) and (1, 2) are oppositely charged and estimated,
// (0, 2) and the diagonal become 0.0. Slot 169 holds values below the diagonal only.
TEST_P(Gm18a, EveryPairOfEveryDataSet) {
    auto element = [](std::int64_t s, std::int64_t p, std::int64_t q, std::int64_t c) {
        return 45 * s + 15 * q + 5 * p + c;
    };
    auto value = [](std::int64_t s, std::int64_t p, std::int64_t q, std::int64_t c) {
        return 1000.0 * s + 100.0 * p + 10.0 * q + c + 1.0;
    };
    // est(1, 2) = ((0.25 + 1.0) + 3.0 * 0.5) * 1.35f + 0.15f = 3.8625000715255737
    const double x166[3][3] = {
        {0.0, kEst166, 0.0}, {kEst166, 0.0, 1.158750021457672}, {0.0, 1.158750021457672, 0.0}};
    const double x167[3][3] = {
        {0.0, kEst167, 0.0}, {kEst167, 0.0, 2.7037500500679013}, {0.0, 2.7037500500679013, 0.0}};
    for (std::int64_t mode : {0, 100}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        host({1.0, -1.0, 2.0}, {0.5, 0.25, 1.0}, {2.0, 3.0, 0.5}, 2, mode);
        Words e166(90, 0), e167(90, 0), e169(90, 0);
        for (std::int64_t s = 0; s < 2; ++s)
            for (std::int64_t p = 0; p < 3; ++p)
                for (std::int64_t q = 0; q < 3; ++q) {
                    emu::set_real(166, element(s, p, q, 0), M);
                    e166[element(s, p, q, 0)] = w(x166[p][q]);
                    e167[element(s, p, q, 0)] = w(x167[p][q]);
                    for (std::int64_t c = 0; c < 5; ++c) {
                        if (p > q) emu::set_real(169, element(s, p, q, c), value(s, p, q, c));
                        if (p != q && mode != 100)
                            e169[element(s, p, q, c)] =
                                w(value(s, std::max(p, q), std::min(p, q), c));
                    }
                }
        run(2);
        EXPECT_EQ(emu::words(166), e166);
        EXPECT_EQ(emu::words(167), e167);
        EXPECT_EQ(emu::words(169), e169);
    }
}

// --- Sizes that reach the lanes and the tiles ----------------------------------------------------

// Every pair i < j of every data set (one or four) takes the next row of kPairCases or, every
// thirteenth pair, the estimate's case (slot 166 missing on both sides, X167 = 9.0 / 8.0), at
// sizes around the lane widths and past the tiles of 16, and at one (104, with an edge tile of 8)
// whose blocks are large enough for the tiles to fetch ahead. The components go cation, anion,
// molecule, ... with the a and b of the cation-anion pair above, so that every cation-anion pair is
// estimated as that one is and every other pair gets 0.0. Every diagonal word of slot 166 at
// coefficient 0 is missing and becomes 0.0. The whole blocks come out word for word, in both modes.
TEST_P(Gm18a, PairCasesAndEstimatesAtTileSizes) {
    for (std::int64_t n : {8, 9, 16, 17, 33, 34, 104}) {
        for (const auto& [sets, mode] :
             {std::pair<std::int64_t, std::int64_t>{1, 0}, {4, 0}, {1, 100}, {4, 100}}) {
            SCOPED_TRACE(testing::Message()
                         << "N = " << n << ", S = " << sets << ", mode " << mode);
            std::vector<double> charges, a, b;
            for (std::int64_t x = 0; x < n; ++x) {
                const double z = x % 3 == 0 ? 1.0 : x % 3 == 1 ? -1.0 : 0.0;
                charges.push_back(z);
                a.push_back(z < 0.0 ? kA[1] : kA[0]);
                b.push_back(z < 0.0 ? kB[1] : kB[0]);
            }
            host(charges, a, b, sets, mode);
            std::vector<Words> expected;
            for (std::int64_t slot : kPairSlots) expected.push_back(emu::words(slot));
            const auto set = [&](std::int64_t slot, std::int64_t e, emu::Word before,
                                 emu::Word after) {
                emu::set_word(slot, e, before);
                const auto at = std::find(kPairSlots.begin(), kPairSlots.end(), slot);
                expected[static_cast<std::size_t>(at - kPairSlots.begin())][e] = after;
            };
            std::size_t row = 0;
            for (std::int64_t s = 0; s < sets; ++s)
                for (std::int64_t i = 0; i < n; ++i) {
                    set(166, 5 * (n * n * s + n * i + i), w(M), w(0.0));
                    for (std::int64_t j = i + 1; j < n; ++j) {
                        const std::int64_t ij = 5 * (n * n * s + n * j + i);
                        const std::int64_t ji = 5 * (n * n * s + n * i + j);
                        if (row++ % 13 == 12) {
                            const bool estimated = charges[i] * charges[j] < 0.0;
                            const emu::Word x166 = w(estimated ? kEst166 : 0.0);
                            const emu::Word x167 = w(estimated ? kEst167 : 9.0);
                            set(166, ij, w(M), x166);
                            set(166, ji, w(M), x166);
                            set(167, ij, w(9.0), x167);
                            set(167, ji, w(8.0), x167);
                            continue;
                        }
                        const PairCase& t = kPairCases[row % std::size(kPairCases)];
                        const emu::Word after = mode == 100 ? t.mirrored : t.filled;
                        set(t.slot, ij + t.c, t.ij, after);
                        set(t.slot, ji + t.c, t.ji, after);
                    }
                }
            run(sets);
            for (std::size_t k = 0; k < kPairSlots.size(); ++k)
                EXPECT_EQ(emu::words(kPairSlots[k]), expected[k]) << "slot " << kPairSlots[k];
        }
    }
}

TOBRIX_FOR_EACH_IMPLEMENTATION(Gm18a);

} // namespace
