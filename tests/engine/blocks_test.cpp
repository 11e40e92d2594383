// The driver names every element of a packed pair block by inverting the layout that
// TOBRIX_STORE2 computes. Both directions must agree with the library for every pair.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "engine/blocks.h"
#include "engine/result.h"
#include "tobrix/tobrix.h"

namespace run = tobrix::engine;

namespace {

struct Layout {
    std::int64_t nm, nc, na;
};

run::Names names_for(const Layout& k) {
    run::Names n;
    auto add = [&n](std::vector<std::int64_t>& kind, const char* prefix, std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i) {
            kind.push_back(static_cast<std::int64_t>(n.ids.size()));
            n.ids.push_back(prefix + std::to_string(i + 1));
        }
    };
    add(n.molecules, "M", k.nm);
    add(n.cations, "C", k.nc);
    add(n.anions, "A", k.na);
    return n;
}

std::int64_t store2(std::int64_t mode, std::int64_t i, std::int64_t j, std::int64_t k,
                    const run::Counts& c) {
    const std::int64_t r1 = c.q(), r2 = c.q(), r3 = c.nc * (c.nc - 1) * c.na;
    std::int64_t p = -1;
    TOBRIX_STORE2(&mode, &i, &j, &k, &p, &c.nm, &c.nc, &c.na, &r1, &r2, &r3);
    return p;
}

class PackedNames : public ::testing::TestWithParam<Layout> {};

TEST_P(PackedNames, AgreeWithTheLibrary) {
    const Layout k = GetParam();
    const run::Names n = names_for(k);
    run::Counts c{k.nm + k.nc + k.na, k.nm, k.nc, k.na, 2};
    const run::BlockInfo& gmelcn = *run::find_block(179);
    const std::int64_t l = c.l();
    ASSERT_EQ(run::block_words(gmelcn, c), 2 * l);

    // The positions the routines visit, from the library, named as the warnings name them.
    std::set<std::int64_t> seen;
    auto expect = [&](std::int64_t first, std::int64_t second, const std::string& label) {
        for (std::int64_t s = 0; s < c.s; ++s) {
            const auto x = run::describe(gmelcn, s * l + first, c, n);
            const auto y = run::describe(gmelcn, s * l + second, c, n);
            ASSERT_TRUE(x && y);
            EXPECT_EQ(run::sides_label(x->element.sides), label);
            EXPECT_TRUE(x->examined);
            EXPECT_FALSE(y->examined);
            EXPECT_EQ(x->partner, s * l + second);
            EXPECT_EQ(y->partner, s * l + first);
            EXPECT_EQ(x->element.data_set, s + 1);
        }
        EXPECT_TRUE(seen.insert(first).second && seen.insert(second).second) << label;
    };
    auto el = [&](std::int64_t cat, std::int64_t an) {
        return "(" + n.ids[n.cations[cat - 1]] + " " + n.ids[n.anions[an - 1]] + ")";
    };
    for (std::int64_t m = 1; m <= k.nm; ++m)
        for (std::int64_t cat = 1; cat <= k.nc; ++cat)
            for (std::int64_t an = 1; an <= k.na; ++an) {
                const std::int64_t x = store2(3, an, cat, m, c), y = store2(4, cat, an, m, c);
                EXPECT_EQ(run::packed_molecule_first(c, m, cat, an), x);
                EXPECT_EQ(run::packed_molecule_second(c, m, cat, an), y);
                expect(x, y, n.ids[n.molecules[m - 1]] + " / " + el(cat, an));
            }
    for (std::int64_t c1 = 1; c1 <= k.nc; ++c1)
        for (std::int64_t c2 = c1 + 1; c2 <= k.nc; ++c2)
            for (std::int64_t an = 1; an <= k.na; ++an) {
                const std::int64_t x = store2(2, c2, an, c1, c), y = store2(2, c1, an, c2, c);
                EXPECT_EQ(run::packed_common_anion(c, an, c1, c2), x);
                EXPECT_EQ(run::packed_common_anion(c, an, c2, c1), y);
                expect(x, y, el(c1, an) + " / " + el(c2, an));
            }
    for (std::int64_t a1 = 1; a1 <= k.na; ++a1)
        for (std::int64_t a2 = a1 + 1; a2 <= k.na; ++a2)
            for (std::int64_t cat = 1; cat <= k.nc; ++cat) {
                const std::int64_t x = store2(1, a2, cat, a1, c), y = store2(1, a1, cat, a2, c);
                EXPECT_EQ(run::packed_common_cation(c, cat, a1, a2), x);
                EXPECT_EQ(run::packed_common_cation(c, cat, a2, a1), y);
                expect(x, y, el(cat, a1) + " / " + el(cat, a2));
            }
    // Every element of a data set's part belongs to exactly one visited pair.
    EXPECT_EQ(static_cast<std::int64_t>(seen.size()), l);
    EXPECT_FALSE(run::describe(gmelcn, 2 * l, c, n)); // past the block
}

INSTANTIATE_TEST_SUITE_P(Counts, PackedNames,
                         ::testing::Values(Layout{1, 1, 1}, Layout{2, 2, 1}, Layout{3, 2, 4},
                                           Layout{0, 3, 2}, Layout{2, 1, 3}, Layout{1, 4, 4}));

} // namespace
