#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "implementations.h"

namespace {

using tobrix::test::EachImplementation;

class Store2 : public EachImplementation {};

struct Case {
    std::int64_t mode, i, j, k, nm, nc, na, r1, r2, r3;
    std::int64_t expected;
};

std::int64_t position(const Case& c) {
    std::int64_t result = -12345;
    Store2::impl().store2(&c.mode, &c.i, &c.j, &c.k, &result, &c.nm, &c.nc, &c.na, &c.r1, &c.r2,
                          &c.r3);
    return result;
}

// NM = NC = NA = 2: R1 = R2 = 8, R3 = 4, 24 elements per data set.
constexpr std::int64_t kSmall[6] = {2, 2, 2, 8, 8, 4};

Case small(std::int64_t mode, std::int64_t i, std::int64_t j, std::int64_t k,
           std::int64_t expected) {
    return {mode,      i,         j,         k,         kSmall[0], kSmall[1],
            kSmall[2], kSmall[3], kSmall[4], kSmall[5], expected};
}

TEST_P(Store2, PositionsInASmallSystem) {
    const Case cases[] = {
        small(4, 2, 1, 2, 6),  small(3, 1, 2, 2, 14), small(2, 2, 1, 1, 16), small(2, 1, 1, 2, 17),
        small(2, 2, 2, 1, 18), small(2, 1, 2, 2, 19), small(1, 2, 1, 1, 20), small(1, 1, 1, 2, 21),
        small(1, 2, 2, 1, 22), small(1, 1, 2, 2, 23),
    };
    for (const Case& c : cases)
        EXPECT_EQ(position(c), c.expected)
            << "mode " << c.mode << " (" << c.i << "," << c.j << "," << c.k << ")";
    const std::int64_t rows[6][2] = {{1, 2}, {1, 3}, {2, 1}, {2, 3}, {3, 1}, {3, 2}};
    for (std::int64_t p = 0; p < 6; ++p) {
        const Case c{5, rows[p][0], rows[p][1], 0, 3, 0, 0, 0, 0, 0, p};
        EXPECT_EQ(position(c), p);
    }
}

// Every molecule-electrolyte combination lies once in each region, mode 3 exactly R2 after
// mode 4, and every ordered ion pair once in its sub-block: the regions tile the data set.
TEST_P(Store2, RegionsTileOneDataSet) {
    const std::int64_t nm = 3, nc = 4, na = 3, q = nm * nc * na, r3 = nc * (nc - 1) * na;
    const std::int64_t length = nc * na * (2 * nm + nc + na - 2);
    std::vector<int> hits(static_cast<std::size_t>(length), 0);
    auto at = [&](std::int64_t mode, std::int64_t i, std::int64_t j, std::int64_t k) {
        const std::int64_t p = position({mode, i, j, k, nm, nc, na, q, q, r3, 0});
        EXPECT_GE(p, 0);
        EXPECT_LT(p, length);
        if (p >= 0 && p < length) ++hits[static_cast<std::size_t>(p)];
        return p;
    };
    for (std::int64_t m = 1; m <= nm; ++m)
        for (std::int64_t c = 1; c <= nc; ++c)
            for (std::int64_t a = 1; a <= na; ++a) EXPECT_EQ(at(3, a, c, m) - at(4, c, a, m), q);
    for (std::int64_t a = 1; a <= na; ++a)
        for (std::int64_t r = 1; r <= nc; ++r)
            for (std::int64_t col = 1; col <= nc; ++col)
                if (r != col) at(2, col, a, r);
    for (std::int64_t c = 1; c <= nc; ++c)
        for (std::int64_t r = 1; r <= na; ++r)
            for (std::int64_t col = 1; col <= na; ++col)
                if (r != col) at(1, col, c, r);
    for (std::int64_t p = 0; p < length; ++p) EXPECT_EQ(hits[p], 1) << "element " << p;
}

TEST_P(Store2, RowsAndDiagonal) {
    // n = 4 cations, anion 2: the sub-block starts at R1 + R2 + 12.
    const std::int64_t base = 10 + 10 + 12;
    auto mode2 = [&](std::int64_t i, std::int64_t k) {
        return position({2, i, 2, k, 0, 4, 0, 10, 10, 0, 0});
    };
    for (std::int64_t i = 2; i <= 4; ++i) EXPECT_EQ(mode2(i, 1), base + i - 2);     // first row
    for (std::int64_t i = 1; i <= 3; ++i) EXPECT_EQ(mode2(i, 4), base + 9 + i - 1); // last row
    EXPECT_EQ(mode2(3, 4), base + 11); // last element of the sub-block: n(n-1) - 1
    EXPECT_NE(mode2(3, 1), mode2(1, 3));
    EXPECT_EQ(mode2(3, 3), mode2(2, 3)); // the diagonal maps onto column k-1
    EXPECT_EQ(mode2(1, 1), base - 1);    // and for k = 1 one before the sub-block
    // Mode 5 diagonal: column i+1 of row i, and one past the end for i = NM.
    EXPECT_EQ(position({5, 2, 2, 0, 3, 0, 0, 0, 0, 0, 0}), 3);
    EXPECT_EQ(position({5, 3, 3, 0, 3, 0, 0, 0, 0, 0, 0}), 6);
}

TEST_P(Store2, DegenerateCountsAndModes) {
    const Case cases[] = {
        // n = 1 and n <= 0: the sub-block size W is 0; the formulas are still evaluated.
        {2, 1, 3, 1, 0, 1, 0, 5, 6, 0, 5 + 6 + 0 + 0 - 1},
        {1, 2, 3, 1, 0, 0, 0, 5, 6, 7, 5 + 6 + 7 + 0 + 0 + 1 - 1},
        {1, 1, 2, 2, 0, 0, -3, 1, 1, 1, 3 + 0 + 1 * -4 + 0 - 0},
        // NM = 1 in mode 5: row stride 0.
        {5, 1, 2, 0, 1, 0, 0, 0, 0, 0, 0},
        // Any mode outside 1..4 is mode 5.
        {0, 2, 3, 0, 4, 0, 0, 0, 0, 0, 4},
        {6, 2, 3, 0, 4, 0, 0, 0, 0, 0, 4},
        {-7, 3, 1, 0, 4, 0, 0, 0, 0, 0, 6},
        {std::numeric_limits<std::int64_t>::min(), 2, 3, 0, 4, 0, 0, 0, 0, 0, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(position(c), c.expected) << "mode " << c.mode;
}

// Only the arguments a mode uses are read: the others may be null.
TEST_P(Store2, ReadsOnlyWhatTheModeUses) {
    const std::int64_t mode5 = 5, mode4 = 4, i = 2, j = 3, k = 1, nm = 4, nc = 3, na = 2;
    std::int64_t result = 0;
    impl().store2(&mode5, &i, &j, nullptr, &result, &nm, nullptr, nullptr, nullptr, nullptr,
                  nullptr);
    EXPECT_EQ(result, 4);
    impl().store2(&mode4, &i, &j, &k, &result, nullptr, &nc, &na, nullptr, nullptr, nullptr);
    EXPECT_EQ(result, 4);
}

// Overflow wraps in two's complement instead of trapping.
TEST_P(Store2, ExtremeArgumentsWrap) {
    constexpr std::int64_t big = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t low = std::numeric_limits<std::int64_t>::min();
    const auto wrapped = [](std::uint64_t v) { return static_cast<std::int64_t>(v); };
    // Mode 5 with I = min: I - 1 wraps to max.
    EXPECT_EQ(position({5, low, 1, 0, 2, 0, 0, 0, 0, 0, 0}), big - 1);
    EXPECT_EQ(position({4, big, big, big, 0, big, big, 0, 0, 0, 0}),
              wrapped((((std::uint64_t(big) - 1) * std::uint64_t(big) + std::uint64_t(big) - 1) *
                       std::uint64_t(big)) +
                      std::uint64_t(big) - 1));
    for (std::int64_t mode = 1; mode <= 5; ++mode)
        for (std::int64_t v : {low, big, std::int64_t{-1}, std::int64_t{0}})
            position({mode, v, v, v, v, v, v, v, v, v, 0}); // defined for every value
}

TOBRIX_FOR_EACH_IMPLEMENTATION(Store2);

} // namespace
