// The matrices a pair block is drawn as, laid out once for every report that draws one (the text
// report's final view, the HTML page): their titles, their rows and columns, and which word of
// the block each cell shows.
//
// Per data set, a block of pairs of components is one matrix, every component against every
// component (one matrix per word where its records hold several coefficients, the paired field
// alone where a block view names it); a packed block is molecules against electrolytes, then, for
// each common anion, its cations against each other, and for each common cation, its anions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/blocks.h"

namespace tobrix::engine {

enum class GridKind { Components, MoleculeElectrolyte, CommonAnion, CommonCation };

struct GridCell {
    // The word of the block the cell shows, data sets included; -1 where there is none (an ion
    // paired with itself over a common ion).
    std::int64_t word = -1;
    // The word of the other direction of its pair; -1 on the diagonal, where there is none.
    std::int64_t partner = -1;
    bool diagonal() const { return partner < 0; }
    bool operator==(const GridCell&) const = default;
};

struct PairGrid {
    // "GMELCM, data set 1", "GM18_PAIR_188 coefficient 2, data set 1", "GMELCN, data set 2:
    // cations with the common anion CL-".
    std::string title;
    std::optional<std::int64_t> data_set; // from 1; none for a block without data sets
    GridKind kind;
    // The word of each record it shows (from 0), where each word of the block's records has a
    // matrix of its own (five coefficients: five matrices).
    std::optional<std::int64_t> record_word;
    std::vector<Side> rows, cols;
    std::vector<GridCell> cells; // row by row
    const GridCell& at(std::size_t row, std::size_t col) const {
        return cells[row * cols.size() + col];
    }
    // Every component against every component, in the case's order.
    bool square() const { return kind == GridKind::Components; }
    bool operator==(const PairGrid&) const = default;
};

// The matrices of one pair block (keyed_by_pairs), in the order they are drawn: data set by data
// set, and within one, as described above.
class PairBlockGrids {
  public:
    PairBlockGrids(const BlockInfo& b, const Counts& c, const Names& names);

    const std::vector<PairGrid>& grids() const { return grids_; }

    // The cell that shows word `word` of the block; nullopt for a word no matrix shows (another
    // field of a record, the second direction of a molecule-electrolyte pair).
    struct Place {
        std::size_t grid, row, col;
    };
    std::optional<Place> place(std::int64_t word) const;

  private:
    void pairs(const BlockInfo& b, const Counts& c, const Names& names, std::int64_t base,
               const std::optional<std::int64_t>& set);
    void packed(const BlockInfo& b, const Counts& c, const Names& names, std::int64_t base,
                const std::optional<std::int64_t>& set);
    void add(PairGrid g);

    std::vector<PairGrid> grids_;
    std::unordered_map<std::int64_t, Place> places_;
};

} // namespace tobrix::engine
