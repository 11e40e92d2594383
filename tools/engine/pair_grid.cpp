/*
 * Lays out a pair block's matrices, all in the constructor, one data set after another. The
 * shape's key picks pairs() or packed(), and each data set's words are shifted by a base of whole
 * sets. Both fill the cells row by row, the order PairGrid::at() relies on, and hand the finished
 * matrix to add(), which also enters its words in the index that place() searches.
 */
#include "engine/pair_grid.h"

#include <utility>

#include "engine/result.h"

namespace tobrix::engine {

namespace {

// Takes the number as users count it: 2 gives ", data set 2", and no set gives nothing, so a title
// can append the result unconditionally.
std::string set_text(const std::optional<std::int64_t>& set) {
    return set ? ", data set " + std::to_string(*set) : "";
}

// The members index names.ids from 0; each becomes a side of a single ID.
std::vector<Side> sides_of(const Names& names, const std::vector<std::int64_t>& members) {
    std::vector<Side> out;
    for (std::int64_t x : members) out.push_back({names.ids[x]});
    return out;
}

} // namespace

// A shape without data sets goes round once, with base 0 and no set number. With c.s = 2 the
// rounds are base 0 as set 1, then base set_words(b, c) as set 2. A shape keyed in neither way
// gets no matrices, and place() then finds nothing.
PairBlockGrids::PairBlockGrids(const BlockInfo& b, const Counts& c, const Names& names) {
    const ShapeTraits& t = traits(b.shape);
    const std::int64_t sets = t.data_sets ? c.s : 1;
    for (std::int64_t s = 0; s < sets; ++s) {
        const std::optional<std::int64_t> set =
            t.data_sets ? std::optional<std::int64_t>(s + 1) : std::nullopt;
        if (t.keyed == Keyed::Pair) pairs(b, c, names, s * set_words(b, c), set);
        if (t.keyed == Keyed::PackedPair) packed(b, c, names, s * set_words(b, c), set);
    }
}

// Row i, column j is the pair i / j. A record block shows its paired word; a block of several
// coefficients, each coefficient in a matrix of its own.
void PairBlockGrids::pairs(const BlockInfo& b, const Counts& c, const Names& names,
                           std::int64_t base, const std::optional<std::int64_t>& set) {
    const ShapeTraits& t = traits(b.shape);
    std::vector<std::int64_t> all(static_cast<std::size_t>(c.n));
    for (std::int64_t i = 0; i < c.n; ++i) all[static_cast<std::size_t>(i)] = i;
    // The range of record words to draw: paired_word 2 gives only w = 2, while paired_word -1 with
    // five words gives w = 0 to 4.
    const std::int64_t first = t.paired_word >= 0 ? t.paired_word : 0;
    const std::int64_t last = t.paired_word >= 0 || t.words == 1 ? first : t.words - 1;
    for (std::int64_t w = first; w <= last; ++w) {
        Element label{}; // what the matrix shows, named as reports name a block and its field
        label.block = b.name;
        if (t.words > 1) set_part(label, t.part, w);
        PairGrid g{block_label(label) + set_text(set),
                   set,
                   GridKind::Components,
                   std::nullopt,
                   sides_of(names, all),
                   sides_of(names, all),
                   {}};
        // Left empty for a paired word, whose matrix is the only one its records have.
        if (t.paired_word < 0 && t.words > 1) g.record_word = w;
        // Cells (i, j) and (j, i) hold the same two words with word and partner swapped. The
        // diagonal still shows a word of its own but has partner -1, which is what diagonal()
        // tests.
        for (std::int64_t i = 0; i < c.n; ++i)
            for (std::int64_t j = 0; j < c.n; ++j)
                g.cells.push_back({base + element_position(b, c, {i, j}) + w,
                                   i == j ? -1 : base + element_position(b, c, {j, i}) + w});
        add(std::move(g));
    }
}

// Molecules against electrolytes, one cell a pair (the molecule first, the direction examined
// first); then the like ions over each common ion, a cell each direction.
void PairBlockGrids::packed(const BlockInfo& b, const Counts& c, const Names& names,
                            std::int64_t base, const std::optional<std::int64_t>& set) {
    const std::string head = b.name + set_text(set) + ": ";
    if (c.q() > 0) {
        PairGrid g{head + "molecules and electrolytes",
                   set,
                   GridKind::MoleculeElectrolyte,
                   std::nullopt,
                   sides_of(names, names.molecules),
                   {},
                   {}};
        // Columns run cation by cation with the anions inside, and the cell loops below must keep
        // that nesting. With 2 cations and 3 anions, the second cation with the first anion is
        // column 3, counted from 0.
        for (std::int64_t cat : names.cations)
            for (std::int64_t an : names.anions) g.cols.push_back({names.ids[cat], names.ids[an]});
        // The packed position functions are given numbers from 1, unlike the indices in names.
        for (std::int64_t m = 1; m <= c.nm; ++m)
            for (std::int64_t cat = 1; cat <= c.nc; ++cat)
                for (std::int64_t an = 1; an <= c.na; ++an)
                    g.cells.push_back({base + packed_molecule_first(c, m, cat, an),
                                       base + packed_molecule_second(c, m, cat, an)});
        add(std::move(g));
    }
    for (const bool anion_common : {true, false}) {
        const auto& common = anion_common ? names.anions : names.cations;
        const auto& members = anion_common ? names.cations : names.anions;
        // A lone ion has no like ion to pair with; its matrix would be a single empty diagonal
        // cell.
        if (members.size() < 2) continue;
        const auto n = static_cast<std::int64_t>(members.size());
        for (std::size_t x = 0; x < common.size(); ++x) {
            const auto ion = static_cast<std::int64_t>(x) + 1;
            PairGrid g{head +
                           (anion_common ? "cations with the common anion "
                                         : "anions with the common cation ") +
                           names.ids[common[x]],
                       set,
                       anion_common ? GridKind::CommonAnion : GridKind::CommonCation,
                       std::nullopt,
                       sides_of(names, members),
                       sides_of(names, members),
                       {}};
            // Both directions go through this one function with row and column exchanged, so a
            // cell's partner is the word of its mirror cell.
            const auto at = [&](std::int64_t row, std::int64_t col) {
                return base + (anion_common ? packed_common_anion(c, ion, row, col)
                                            : packed_common_cation(c, ion, row, col));
            };
            // Two ions give four cells: empty, (1,2) with partner (2,1), (2,1) with partner (1,2),
            // empty. The default cell's -1 keeps the diagonal out of the index.
            for (std::int64_t row = 1; row <= n; ++row)
                for (std::int64_t col = 1; col <= n; ++col)
                    g.cells.push_back(row == col ? GridCell{}
                                                 : GridCell{at(row, col), at(col, row)});
            add(std::move(g));
        }
    }
}

// The index is filled before the move empties g, and k is the position the matrix is about to take
// in grids_. Only a cell's own word is entered, not its partner; a word shown twice would keep its
// last cell.
void PairBlockGrids::add(PairGrid g) {
    const std::size_t k = grids_.size();
    for (std::size_t r = 0; r < g.rows.size(); ++r)
        for (std::size_t col = 0; col < g.cols.size(); ++col)
            if (const std::int64_t w = g.at(r, col).word; w >= 0) places_[w] = {k, r, col};
    grids_.push_back(std::move(g));
}

// Expects a word counted from the start of the whole block, with the data set's base included, as
// the cells store it.
std::optional<PairBlockGrids::Place> PairBlockGrids::place(std::int64_t word) const {
    const auto it = places_.find(word);
    if (it == places_.end()) return std::nullopt;
    return it->second;
}

} // namespace tobrix::engine
