#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "implementations.h"
#include "model_support.h"

using namespace tobrix::test;

namespace {

constexpr emu::Word kPermittivity = w(8.841941281728557e-12);
constexpr emu::Word kReducedCharge = w(0.014500778206495982);
constexpr emu::Word kAvogadroSixthPi = w(3.153384098428013e+23);

class Gmsa81 : public EachImplementation {
  protected:
    void SetUp() override { emu::reset(); }

    // Charges, slot 364, and every completed block for N components and S data sets, filled
    // with `fill`.
    void host(const std::vector<double>& charges, const std::vector<double>& source, std::int64_t s,
              emu::Word fill) {
        const auto n = static_cast<std::int64_t>(charges.size());
        emu::set_component_count(n);
        emu::layout_reals(13, charges);
        emu::layout_reals(364, source);
        for (std::int64_t slot : {212, 213, 206}) emu::layout(slot, n * s, fill);
        emu::layout(205, 5 * n * s, fill);
        for (std::int64_t slot : {204, 207}) emu::layout(slot, n * n * s, fill);
    }

    static void run(std::int64_t s) {
        run_within(impl().gmsa81, s, {204, 205, 206, 207, 212, 213},
                   {"HOLVEN_MSDIEL", "HOLVEN_FRENE"});
        EXPECT_EQ(emu::msdiel(0), kPermittivity);
        EXPECT_EQ(emu::msdiel(1), kReducedCharge);
        EXPECT_EQ(emu::frene(0), kAvogadroSixthPi);
    }
};

// The constants are written on every call, whatever S and N; nothing else changes then.
TEST_P(Gmsa81, ConstantsOnly) {
    struct Case {
        std::int64_t n, s;
    };
    for (const Case& t : {Case{2, 0}, Case{2, -1}, Case{2, kMostNegative}, Case{0, 3}}) {
        SCOPED_TRACE(testing::Message() << "N = " << t.n << ", S = " << t.s);
        emu::reset();
        host(std::vector<double>(t.n, 0.0), std::vector<double>(t.n, 1.0), 1, w(M));
        emu::set_component_count(t.n);
        const emu::Snapshot before = emu::snapshot();
        std::int64_t s = t.s;
        impl().gmsa81(&s);
        const std::vector<emu::Change> changes = emu::diff(before, emu::snapshot());
        ASSERT_EQ(changes.size(), 3u);
        EXPECT_EQ(changes[0].area, "HOLVEN_MSDIEL");
        EXPECT_EQ(changes[0].index, 0);
        EXPECT_EQ(changes[0].after, kPermittivity);
        EXPECT_EQ(changes[1].area, "HOLVEN_MSDIEL");
        EXPECT_EQ(changes[1].index, 1);
        EXPECT_EQ(changes[1].after, kReducedCharge);
        EXPECT_EQ(changes[2].area, "HOLVEN_FRENE");
        EXPECT_EQ(changes[2].index, 0);
        EXPECT_EQ(changes[2].after, kAvogadroSixthPi);
    }
}

// Five components (+2, -1, 0.0, -0.0, NaN), two data sets: every word of data set 0 missing,
// data set 1 holding given values (-M and NaN among them) with component 4 missing.
TEST_P(Gmsa81, PerComponentDefaults) {
    const double nan = nan_value();
    host({2.0, -1.0, 0.0, -0.0, nan}, {1.5, M, -M, -0.0, 0.25}, 2, w(M));
    const std::vector<double> given{-M, nan, 4.0, -0.0, M};
    for (std::int64_t slot : {212, 213, 206})
        for (std::int64_t i = 0; i < 5; ++i) emu::set_real(slot, 5 + i, given[i]);
    emu::set_real(205, 25 + 10, 4.0); // component 2, coefficient 0, data set 1
    emu::set_real(205, 25 + 15, -M);  // component 3, coefficient 0, data set 1

    const Words e212{w(2e-10), w(2e-10), w(2e-10), w(2e-10), w(2e-10),
                     w(-M),    kNanWord, w(4.0),   w(-0.0),  w(2e-10)};
    // A missing source leaves the word missing; -M is no marker and is doubled.
    const Words e213{w(3.0), w(M),     w(-2 * M), w(-0.0), w(0.5),
                     w(-M),  kNanWord, w(4.0),    w(-0.0), w(0.5)};
    const Words e206{w(3e-12), w(0.0),   w(0.0), w(0.0),  w(0.0),
                     w(-M),    kNanWord, w(4.0), w(-0.0), w(0.0)};
    Words e205(50, w(M));
    e205[10] = e205[15] = w(1.0); // neutral components of data set 0, coefficient 0 only
    e205[35] = w(4.0);
    e205[40] = w(-M);
    for (int call = 0; call < 2; ++call) {
        run(2);
        EXPECT_EQ(emu::words(212), e212);
        EXPECT_EQ(emu::words(213), e213);
        EXPECT_EQ(emu::words(206), e206);
        EXPECT_EQ(emu::words(205), e205);
    }
}

// N = 3, S = 2. Word N^2*s + N*j + i of the pair (i, j), i < j, takes precedence. Slot 207 holds
// slot 204's words transposed, so it comes out differently.
TEST_P(Gmsa81, PairBlocks) {
    host({0.0, 0.0, 0.0}, {1.0, 1.0, 1.0}, 2, w(0.0));
    const Words p204{
        w(M),   w(0.7),  w(0.7), w(0.5), w(-M), w(M),   w(M),   w(M),     kNanWord, // set 0
        w(1.0), w(-0.0), w(M),   w(M),   w(M),  w(3.0), w(2.0), kNanWord, w(0.0)};  // set 1
    Words p207(18);
    for (std::int64_t s = 0; s < 2; ++s)
        for (std::int64_t p = 0; p < 3; ++p)
            for (std::int64_t q = 0; q < 3; ++q) p207[9 * s + 3 * q + p] = p204[9 * s + 3 * p + q];
    for (std::int64_t e = 0; e < 18; ++e) {
        emu::set_word(204, e, p204[e]);
        emu::set_word(207, e, p207[e]);
    }
    // (0, 1): words 3 and 1; (0, 2): 6 and 2; (1, 2): 7 and 5; diagonal 0, 4, 8.
    const Words e204{w(0.0), w(0.5),  w(0.7), w(0.5),  w(-M),  w(0.0),   w(0.7), w(0.0),   kNanWord,
                     w(1.0), w(-0.0), w(2.0), w(-0.0), w(0.0), kNanWord, w(2.0), kNanWord, w(0.0)};
    const Words e207{w(0.0), w(0.7),  w(0.7), w(0.7),  w(-M),  w(0.0), w(0.7), w(0.0), kNanWord,
                     w(1.0), w(-0.0), w(2.0), w(-0.0), w(0.0), w(3.0), w(2.0), w(3.0), w(0.0)};
    for (int call = 0; call < 2; ++call) {
        run(2);
        EXPECT_EQ(emu::words(204), e204);
        EXPECT_EQ(emu::words(207), e207);
    }
}

// One pair (i, j), i < j: word a = N^2*s + N*j + i and word b = N^2*s + N*i + j before, and both
// after. v stands for a value of the pair's own.
struct SymmetricCase {
    const char* what;
    double a, b, kept; // 1.0 in a, b or kept is v, -1.0 is -v
};

const SymmetricCase kSymmetricCases[] = {
    {"a given", 1.0, -1.0, 1.0},
    {"a missing", M, -1.0, -1.0},
    {"both missing", M, M, 0.0},
    {"b missing", 1.0, M, 1.0},
    {"a NaN", NAN, -1.0, NAN},
    {"a negative zero", -0.0, M, -0.0},
    {"a just below the marker", std::nextafter(M, 0.0), -1.0, std::nextafter(M, 0.0)},
    {"a the negated marker", -M, -1.0, -M},
};

// Every pair of both data sets of both blocks takes the next row of kSymmetricCases, from a
// different place in each block, at sizes around the lane widths, the blocks of W x W pairs and
// the tiles of 32; every diagonal word is missing or a value. The whole blocks come out word
// for word.
TEST_P(Gmsa81, PairCasesOnEveryPairAtTileSizes) {
    for (std::int64_t n : {8, 9, 16, 17, 33, 34}) {
        SCOPED_TRACE(testing::Message() << "N = " << n);
        host(std::vector<double>(n, 0.0), std::vector<double>(n, 1.0), 2, w(0.0));
        std::vector<Words> expected;
        std::size_t row = 0;
        double v = 0.0;
        for (std::int64_t slot : {204, 207}) {
            Words after = emu::words(slot);
            const auto word = [&](double x) { return w(x == 1.0 ? v : x == -1.0 ? -v : x); };
            const auto set = [&](std::int64_t e, double before, double kept) {
                emu::set_word(slot, e, word(before));
                after[e] = word(kept);
            };
            for (std::int64_t s = 0; s < 2; ++s)
                for (std::int64_t i = 0; i < n; ++i) {
                    v += 1.0;
                    const bool missing = (i + s) % 3 == 0;
                    set(n * n * s + n * i + i, missing ? M : 1.0, missing ? 0.0 : 1.0);
                    for (std::int64_t j = i + 1; j < n; ++j) {
                        const SymmetricCase& t =
                            kSymmetricCases[row++ % std::size(kSymmetricCases)];
                        v += 1.0;
                        set(n * n * s + n * j + i, t.a, t.kept);
                        set(n * n * s + n * i + j, t.b, t.kept);
                    }
                }
            expected.push_back(after);
            row += 3;
        }
        run(2);
        EXPECT_EQ(emu::words(204), expected[0]);
        EXPECT_EQ(emu::words(207), expected[1]);
    }
}

TOBRIX_FOR_EACH_IMPLEMENTATION(Gmsa81);

} // namespace
