// The matrices the text report and the HTML page draw a pair block as: for each kind of pair
// block, every matrix of every data set, its title, its rows and columns and the word each cell
// shows, against positions written out by hand from the store layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/pair_grid.h"
#include "engine/result.h"

namespace tobrix::engine {

// Failures print the grid, not its bytes.
void PrintTo(const PairGrid& g, std::ostream* os) {
    *os << "\n"
        << g.title << (g.record_word ? " (word " + std::to_string(*g.record_word) + ")" : "");
    *os << "\n  columns:";
    for (const Side& c : g.cols) *os << " " << sides_label({c});
    for (std::size_t r = 0; r < g.rows.size(); ++r) {
        *os << "\n  " << sides_label({g.rows[r]}) << ":";
        for (std::size_t c = 0; c < g.cols.size() && r * g.cols.size() + c < g.cells.size(); ++c)
            *os << " " << g.at(r, c).word << "/" << g.at(r, c).partner;
    }
}

namespace {

struct Layout {
    Counts counts;
    Names names;
};

Layout layout(const std::vector<std::string>& ids, const std::vector<double>& charges,
              std::int64_t data_sets) {
    Layout l;
    classify(ids, charges, l.counts, l.names);
    l.counts.s = data_sets;
    return l;
}

std::vector<PairGrid> grids_of(std::int64_t slot, const Layout& l) {
    return PairBlockGrids(*find_block(slot), l.counts, l.names).grids();
}

const std::vector<Side> kWaterSalt = {{"W"}, {"NA+"}};
constexpr GridCell kNone{};

TEST(PairGrids, ComponentPairsAMatrixPerDataSet) {
    const Layout l = layout({"W", "NA+"}, {0, 1}, 2);
    // GMELCM: pair (i, j) at j*N + i, data set 2 after the four words of data set 1.
    const std::vector<PairGrid> want = {
        {"GMELCM, data set 1",
         1,
         GridKind::Components,
         std::nullopt,
         kWaterSalt,
         kWaterSalt,
         {{0, -1}, {2, 1}, {1, 2}, {3, -1}}},
        {"GMELCM, data set 2",
         2,
         GridKind::Components,
         std::nullopt,
         kWaterSalt,
         kWaterSalt,
         {{4, -1}, {6, 5}, {5, 6}, {7, -1}}},
    };
    EXPECT_EQ(grids_of(178, l), want);
}

TEST(PairGrids, CoefficientRecordsAMatrixPerCoefficient) {
    const Layout l = layout({"W", "NA+"}, {0, 1}, 1);
    std::vector<PairGrid> want;
    for (std::int64_t w = 0; w < 5; ++w)
        want.push_back({"GM18_PAIR_189 coefficient " + std::to_string(w + 1) + ", data set 1",
                        1,
                        GridKind::Components,
                        w,
                        kWaterSalt,
                        kWaterSalt,
                        {{w, -1}, {10 + w, 5 + w}, {5 + w, 10 + w}, {15 + w, -1}}});
    EXPECT_EQ(grids_of(189, l), want);
}

TEST(PairGrids, RecordBlockShowsItsPairedFieldAlone) {
    const Layout l = layout({"W", "NA+"}, {0, 1}, 1);
    const std::vector<PairGrid> want = {
        {"NRTL(3), data set 1",
         1,
         GridKind::Components,
         std::nullopt,
         kWaterSalt,
         kWaterSalt,
         {{2, -1}, {18, 10}, {10, 18}, {26, -1}}},
    };
    EXPECT_EQ(grids_of(480, l), want);
    const PairBlockGrids grids(*find_block(480), l.counts, l.names);
    EXPECT_FALSE(grids.place(16)); // NRTL(1) of W / NA+: no matrix shows it
    ASSERT_TRUE(grids.place(26));  // NRTL(3) of NA+ / NA+, the diagonal
    EXPECT_EQ(grids.place(26)->row, 1u);
    EXPECT_EQ(grids.place(26)->col, 1u);
}

// One molecule, two cations and two anions, listed out of kind order: rows and columns follow
// the case's order within each kind, electrolytes by cation, then anion.
TEST(PairGrids, PackedBlockByRegionAndCommonIon) {
    const Layout l = layout({"W", "NA+", "CL-", "K+", "BR-"}, {0, 1, -1, 1, -1}, 2);
    const std::vector<Side> cations = {{"NA+"}, {"K+"}}, anions = {{"CL-"}, {"BR-"}};
    const std::vector<Side> electrolytes = {
        {"NA+", "CL-"}, {"NA+", "BR-"}, {"K+", "CL-"}, {"K+", "BR-"}};
    // Per data set 16 words: (c a)-m 0-3, m-(c a) 4-7, cations over CL- 8-9 and over BR- 10-11,
    // anions over NA+ 12-13 and over K+ 14-15.
    std::vector<PairGrid> want;
    for (std::int64_t s = 0; s < 2; ++s) {
        const std::int64_t b = 16 * s;
        const std::string set = "GMELCN, data set " + std::to_string(s + 1) + ": ";
        want.push_back({set + "molecules and electrolytes",
                        s + 1,
                        GridKind::MoleculeElectrolyte,
                        std::nullopt,
                        {{"W"}},
                        electrolytes,
                        {{b + 4, b}, {b + 5, b + 1}, {b + 6, b + 2}, {b + 7, b + 3}}});
        const auto like = [&](const std::string& title, GridKind kind,
                              const std::vector<Side>& members, std::int64_t at) {
            want.push_back({set + title,
                            s + 1,
                            kind,
                            std::nullopt,
                            members,
                            members,
                            {kNone, {b + at, b + at + 1}, {b + at + 1, b + at}, kNone}});
        };
        like("cations with the common anion CL-", GridKind::CommonAnion, cations, 8);
        like("cations with the common anion BR-", GridKind::CommonAnion, cations, 10);
        like("anions with the common cation NA+", GridKind::CommonCation, anions, 12);
        like("anions with the common cation K+", GridKind::CommonCation, anions, 14);
    }
    EXPECT_EQ(grids_of(179, l), want);

    // The cell each word is drawn in: a molecule-electrolyte pair in one cell, by its molecule
    // first direction; a like-ion pair in two.
    const PairBlockGrids grids(*find_block(179), l.counts, l.names);
    EXPECT_FALSE(grids.place(16 + 2));
    const auto me = grids.place(16 + 6);
    ASSERT_TRUE(me);
    EXPECT_EQ(me->grid, 5u);
    EXPECT_EQ(me->col, 2u);
    const auto like = grids.place(16 + 15);
    ASSERT_TRUE(like);
    EXPECT_EQ(like->grid, 9u);
    EXPECT_EQ(like->row, 1u);
    EXPECT_EQ(like->col, 0u);
}

// A kind with a single member has no like-ion matrix; no molecule, no molecule-electrolyte one.
TEST(PairGrids, PackedBlockWithoutMoleculesOrLikeIons) {
    const Layout l = layout({"NA+", "CL-", "BR-"}, {1, -1, -1}, 1);
    const std::vector<Side> anions = {{"CL-"}, {"BR-"}};
    const std::vector<PairGrid> want = {
        {"GMENCN, data set 1: anions with the common cation NA+",
         1,
         GridKind::CommonCation,
         std::nullopt,
         anions,
         anions,
         {kNone, {0, 1}, {1, 0}, kNone}},
    };
    EXPECT_EQ(grids_of(1459, l), want);
}

} // namespace
} // namespace tobrix::engine
