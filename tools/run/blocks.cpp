/*
 * Describes the parameter blocks from one constant table: how many words a block takes, what each
 * word starts as, whether a value counts as not given, and which components a word belongs to. A
 * caller looks up a block by slot and passes it on with the counts and names of the case. Element
 * numbers count from 0 through the whole block, one data set after another. The packed_* functions
 * go the other way, from component numbers counted from 1 to an element within one data set, and
 * must stay in step with describe_packed().
 */
#include "blocks.h"

#include <array>
#include <cmath>

namespace tobrix::run {

namespace {

// The last column is read only for Start::Value, Start::Nrtl3 and Missing::NearValue; other rows
// leave it 0. Slots must be unique, because find_block() stops at the first match.
constexpr std::array kBlocks = {
    BlockInfo{28, nullptr, Shape::ThreePerComponent, Start::Zero, Missing::Zero, Fill::Default, 0},
    BlockInfo{165, nullptr, Shape::Components, Start::Marker, Missing::Marker, Fill::Default, 0},
    BlockInfo{166, nullptr, Shape::Coef5Matrix, Start::MarkerAtCoef0, Missing::MarkerAtCoef0,
              Fill::Estimate, 0},
    BlockInfo{167, nullptr, Shape::Coef5Matrix, Start::Zero, Missing::Zero, Fill::Estimate, 0},
    BlockInfo{168, nullptr, Shape::Coef5Matrix, Start::Zero, Missing::Zero, Fill::Default, 0},
    BlockInfo{169, nullptr, Shape::Coef5Matrix, Start::Zero, Missing::Zero, Fill::Default, 0},
    BlockInfo{170, nullptr, Shape::Components, Start::Marker, Missing::Marker, Fill::Default, 0},
    BlockInfo{171, nullptr, Shape::Coef5Matrix, Start::Zero, Missing::Zero, Fill::Default, 0},
    BlockInfo{178, "GMELCM", Shape::Matrix, Start::Value, Missing::NearValue, Fill::Default, 0.3},
    BlockInfo{179, "GMELCN", Shape::Packed, Start::Value, Missing::NearValue, Fill::Default, 0.2},
    BlockInfo{188, nullptr, Shape::Coef5Matrix, Start::MarkerAtCoef0, Missing::AtLeastMarker0,
              Fill::Default, 0},
    BlockInfo{189, nullptr, Shape::Coef5Matrix, Start::Zero, Missing::Zero, Fill::Default, 0},
    BlockInfo{190, nullptr, Shape::Coef5Matrix, Start::Zero, Missing::Zero, Fill::Default, 0},
    BlockInfo{191, nullptr, Shape::Coef5Matrix, Start::Zero, Missing::Zero, Fill::Default, 0},
    BlockInfo{192, nullptr, Shape::Coef5Matrix, Start::Zero, Missing::Zero, Fill::Default, 0},
    BlockInfo{193, nullptr, Shape::Triples, Start::Zero, Missing::Zero, Fill::Default, 0},
    BlockInfo{194, nullptr, Shape::Coef5Matrix, Start::MarkerAtCoef0, Missing::AtLeastMarker0,
              Fill::Default, 0},
    BlockInfo{204, nullptr, Shape::Matrix, Start::Marker, Missing::Marker, Fill::Default, 0},
    BlockInfo{205, nullptr, Shape::Coef5PerComponent, Start::Marker, Missing::Marker, Fill::Default,
              0},
    BlockInfo{206, nullptr, Shape::ComponentsPerSet, Start::Marker, Missing::Marker, Fill::Default,
              0},
    BlockInfo{207, nullptr, Shape::Matrix, Start::Marker, Missing::Marker, Fill::Default, 0},
    BlockInfo{212, nullptr, Shape::ComponentsPerSet, Start::Marker, Missing::Marker, Fill::Default,
              0},
    BlockInfo{213, nullptr, Shape::ComponentsPerSet, Start::Marker, Missing::Marker,
              Fill::PerComponent, 0},
    BlockInfo{360, nullptr, Shape::Components, Start::Marker, Missing::Marker, Fill::Default, 0},
    BlockInfo{364, nullptr, Shape::Components, Start::Marker, Missing::Marker, Fill::Default, 0},
    BlockInfo{438, nullptr, Shape::Components, Start::Marker, Missing::Marker, Fill::Default, 0},
    BlockInfo{448, nullptr, Shape::TwoPerComponent, Start::Marker, Missing::AbsMarker,
              Fill::PerComponent, 0},
    BlockInfo{480, "NRTL", Shape::Records8, Start::Nrtl3, Missing::NearValue, Fill::Default, 0.3},
    BlockInfo{778, nullptr, Shape::Triples, Start::Zero, Missing::Zero, Fill::Default, 0},
    BlockInfo{779, nullptr, Shape::Triples, Start::Zero, Missing::Zero, Fill::Default, 0},
    BlockInfo{780, nullptr, Shape::Triples, Start::Zero, Missing::Zero, Fill::Default, 0},
    BlockInfo{781, nullptr, Shape::Triples, Start::Zero, Missing::Zero, Fill::Default, 0},
    BlockInfo{1451, nullptr, Shape::ComponentsPerSet, Start::Zero, Missing::Zero, Fill::Default, 0},
    BlockInfo{1459, "GMENCN", Shape::Packed, Start::Value, Missing::NearValue, Fill::Default, 0.2},
};

// Words per data set (or in all, for blocks without data sets), as a wide integer.
__int128 words_per_set(Shape shape, const Counts& c) {
    // Widening n here makes the products below 128-bit, so large component counts do not overflow
    // before the caller can check the size.
    const __int128 n = c.n;
    switch (shape) {
    case Shape::Components:
    case Shape::ComponentsPerSet:
        return n;
    case Shape::Coef5PerComponent:
        return 5 * n;
    case Shape::TwoPerComponent:
        return 2 * n;
    case Shape::ThreePerComponent:
        return 3 * n;
    case Shape::Matrix:
        return n * n;
    case Shape::Coef5Matrix:
        return 5 * n * n;
    case Shape::Triples:
        return n * n * n;
    case Shape::Packed:
        // Two regions of nm*nc*na molecule words, then nc*(nc-1)*na words for cation pairs and
        // na*(na-1)*nc for anion pairs. With nm=1, nc=2, na=1 that is 2*(2+2+1-2) = 6: four
        // molecule words and two cation-pair words.
        return __int128{c.nc} * c.na * (2 * __int128{c.nm} + c.nc + c.na - 2);
    case Shape::Records8:
        return 8 * n * n;
    }
    return 0;
}

// Shape::Components is stored once for the whole case; the other shapes repeat for each data set.
bool has_sets(Shape shape) {
    return shape != Shape::Components;
}

// Coefficient (from 0) of element e in a block of five coefficients per entry, or -1.
std::int64_t coefficient(Shape shape, std::int64_t e) {
    return shape == Shape::Coef5Matrix || shape == Shape::Coef5PerComponent ? e % 5 : -1;
}

std::string pair_label(const Names& names, std::int64_t i, std::int64_t j) {
    return names.ids[i] + "-" + names.ids[j];
}

// Both numbers index names.ids, so a position among the cations or anions must first be mapped
// through names.cations or names.anions.
std::string electrolyte(const Names& names, std::int64_t cat, std::int64_t an) {
    return "(" + names.ids[cat] + " " + names.ids[an] + ")";
}

// Inverse of the packed layout: names element p of one data set's part.
void describe_packed(const Counts& c, const Names& n, std::int64_t p, std::int64_t base,
                     Item& item) {
    const std::int64_t q = c.q();
    if (p < 2 * q) {
        const bool second = p >= q; // region 2 holds m-(c a), the direction examined first
        const std::int64_t r = second ? p - q : p;
        // The anion varies fastest, then the cation, then the molecule. With nc=2 and na=2, r=5
        // gives m=1, cat=0, an=1: the second molecule with the first cation and second anion.
        const std::int64_t m = r / (c.nc * c.na), cat = r / c.na % c.nc, an = r % c.na;
        const std::string mol = n.ids[n.molecules[m]];
        const std::string el = electrolyte(n, n.cations[cat], n.anions[an]);
        item.label = second ? mol + "-" + el : el + "-" + mol;
        // Both molecule regions share one order, so the opposite direction lies exactly q words
        // away.
        item.partner = base + (second ? p - q : p + q);
        item.examined = second;
        return;
    }
    const std::int64_t r3 = c.nc * (c.nc - 1) * c.na;
    const bool anion_common = p < 2 * q + r3;
    const std::int64_t k = anion_common ? c.nc : c.na; // members of one sub-block's kind
    // A sub-block holds each ordered pair of different ions, without the diagonal. For p within
    // the data set w cannot be 0: a single cation makes r3 0, which rules out the common-anion
    // branch, and a single anion leaves no words after it.
    const std::int64_t w = k * (k - 1);
    const std::int64_t r = p - 2 * q - (anion_common ? 0 : r3);
    const std::int64_t common = r / w, row = r % w / (k - 1), off = r % w % (k - 1);
    // Steps over the missing diagonal. With k=3, r=3 gives row=1 and off=1, hence col=2.
    const std::int64_t col = off < row ? off : off + 1;
    const std::int64_t partner_off = row < col ? row : row - 1;
    // Goes back to the start of the sub-block and then to row and column swapped. For k=3 and r=3
    // (row 1, col 2) that is 2*2+1 = 5, which decodes to row 2, col 1.
    item.partner = base + p - r % w + col * (k - 1) + partner_off;
    item.examined = row < col;
    if (anion_common) {
        const std::int64_t an = n.anions[common];
        item.label = electrolyte(n, n.cations[row], an) + "-" + electrolyte(n, n.cations[col], an);
    } else {
        const std::int64_t cat = n.cations[common];
        item.label = electrolyte(n, cat, n.anions[row]) + "-" + electrolyte(n, cat, n.anions[col]);
    }
}

} // namespace

std::span<const BlockInfo> block_catalogue() {
    return kBlocks;
}

// Returns a pointer into the constant table, which stays valid for the whole run, or nullptr for a
// slot that is not listed.
const BlockInfo* find_block(std::int64_t slot) {
    for (const BlockInfo& b : kBlocks)
        if (b.slot == slot) return &b;
    return nullptr;
}

std::optional<std::int64_t> named_block_slot(std::string_view name) {
    if (name == "GMELCM") return 178;
    if (name == "GMELCN") return 179;
    if (name == "GMENCN") return 1459;
    // This names one field of the eight-word records in slot 480, whose table name is plain
    // "NRTL".
    if (name == "NRTL(3)") return 480;
    return std::nullopt;
}

std::string block_name(const BlockInfo& b) {
    return b.name ? b.name : "slot " + std::to_string(b.slot);
}

__int128 block_words_wide(const BlockInfo& b, const Counts& c) {
    return words_per_set(b.shape, c) * (has_sets(b.shape) ? c.s : 1);
}

// The cast drops the upper bits, so counts that could give a huge block must be checked with
// block_words_wide() first.
std::int64_t block_words(const BlockInfo& b, const Counts& c) {
    return static_cast<std::int64_t>(block_words_wide(b, c));
}

double start_value(const BlockInfo& b, std::int64_t e, double marker) {
    switch (b.start) {
    case Start::Marker:
        return marker;
    case Start::Zero:
        return 0.0;
    case Start::Value:
        return b.value;
    case Start::MarkerAtCoef0:
        // Taking the remainder of the whole-block element works in every data set, because each
        // one holds a multiple of five words. The eight-word records below rely on the same
        // property.
        return e % 5 == 0 ? marker : 0.0;
    case Start::Nrtl3:
        // Only the third word of a record gets the default, so elements 2, 10, 18 and so on start
        // at 0.3 and the rest at 0.
        return e % 8 == 2 ? b.value : 0.0;
    }
    return 0.0;
}

bool not_given(const BlockInfo& b, std::int64_t e, double v, double marker, double tolerance) {
    switch (b.missing) {
    case Missing::Marker:
        return v == marker;
    case Missing::AbsMarker:
        // The marker counts as missing with either sign.
        return std::fabs(v) == marker;
    case Missing::Zero:
        return v == 0.0;
    case Missing::MarkerAtCoef0:
        return e % 5 == 0 ? v == marker : v == 0.0;
    case Missing::AtLeastMarker0:
        return e % 5 == 0 ? v >= marker : v == 0.0;
    case Missing::NearValue:
        // A difference equal to the tolerance still counts as not given. The negated comparison
        // also puts NaN there, since a comparison with NaN is false.
        return !(std::fabs(v - b.value) > tolerance);
    }
    return false;
}

std::optional<Item> describe(const BlockInfo& b, std::int64_t e, const Counts& c,
                             const Names& names) {
    const std::int64_t per_set = static_cast<std::int64_t>(words_per_set(b.shape, c));
    // The per_set test must come before the divisions below; it also stops blocks that are empty
    // for this case, such as a packed block without cations.
    if (e < 0 || per_set <= 0 || e >= block_words(b, c)) return std::nullopt;
    Item item;
    item.block = block_name(b);
    const std::int64_t s = has_sets(b.shape) ? e / per_set : 0;
    const std::int64_t r = e % per_set, base = s * per_set, n = c.n;
    // Data sets count from 1; 0 marks a block that has none.
    item.data_set = has_sets(b.shape) ? s + 1 : 0;
    const std::int64_t coef = coefficient(b.shape, r);
    const std::string coef_text = coef >= 0 ? " coefficient " + std::to_string(coef + 1) : "";
    switch (b.shape) {
    case Shape::Components:
    case Shape::ComponentsPerSet:
        item.label = names.ids[r];
        break;
    case Shape::Coef5PerComponent:
        item.label = names.ids[r / 5] + coef_text;
        break;
    case Shape::TwoPerComponent:
        item.label = names.ids[r / 2] + (r % 2 ? " (second word)" : "");
        break;
    case Shape::ThreePerComponent:
        item.label = names.ids[r / 3] + " word " + std::to_string(r % 3 + 1);
        break;
    case Shape::Matrix:
    case Shape::Coef5Matrix: {
        const std::int64_t k = coef >= 0 ? 5 : 1, rec = r / k, i = rec % n, j = rec / n;
        item.label = pair_label(names, i, j) + coef_text;
        // The first index varies fastest, so the partner is the transposed entry with the same
        // coefficient. With n=3 and five coefficients, r=37 is entry 7 (i=1, j=2), coefficient
        // index 2; its partner is 5*5+2 = 27. A diagonal entry has no partner.
        if (i != j) item.partner = base + (i * n + j) * k + (coef >= 0 ? coef : 0);
        item.examined = i < j;
        break;
    }
    case Shape::Records8: {
        const std::int64_t rec = r / 8, f = r % 8, p = rec % n, q = rec / n;
        // Replaces the block name with the field's own, counted from 1.
        item.block = "NRTL(" + std::to_string(f + 1) + ")";
        item.label = pair_label(names, p, q);
        // Only the third field is paired across directions. With n=2, word 10 (p=1, q=0) has its
        // partner at 8*2+2 = 18, and word 18 is the one examined first.
        if (f == 2 && p != q) item.partner = base + 8 * (p * n + q) + 2;
        item.examined = f == 2 && p < q;
        break;
    }
    case Shape::Triples: {
        const std::int64_t x = r % n, y = r / n % n, z = r / (n * n);
        item.label = names.ids[x] + "-" + names.ids[y] + "-" + names.ids[z];
        const std::int64_t perm[6][3] = {{x, y, z}, {x, z, y}, {y, x, z},
                                         {y, z, x}, {z, x, y}, {z, y, x}};
        for (const auto& t : perm) {
            const std::int64_t w = base + t[0] + n * t[1] + n * n * t[2];
            // Leaves out the element itself, but equal indices make other entries repeat. With n=2
            // and one data set, element 1 (indices 1, 0, 0) lists 2, 4, 2, 4.
            if (w != e) item.permutations.push_back(w);
        }
        break;
    }
    case Shape::Packed:
        describe_packed(c, names, r, base, item);
        break;
    }
    return item;
}

// Takes numbers from 1 and returns an offset within one data set; the caller adds the data set's
// start.
std::int64_t packed_molecule_second(const Counts& c, std::int64_t m, std::int64_t cat,
                                    std::int64_t an) {
    return ((m - 1) * c.nc + (cat - 1)) * c.na + (an - 1);
}

std::int64_t packed_molecule_first(const Counts& c, std::int64_t m, std::int64_t cat,
                                   std::int64_t an) {
    return c.q() + packed_molecule_second(c, m, cat, an);
}

// row and col are cation numbers and must differ, since the diagonal has no word. Columns past it
// move down by one: with nc=3, an=1, row=2, col=3 the offset after the molecule regions is 2+2-1 =
// 3.
std::int64_t packed_common_anion(const Counts& c, std::int64_t an, std::int64_t row,
                                 std::int64_t col) {
    return 2 * c.q() + (an - 1) * c.nc * (c.nc - 1) + (row - 1) * (c.nc - 1) + (col - 1) -
           (col > row ? 1 : 0);
}

// Same scheme with the ions' roles swapped, starting after all the common-anion words; row and col
// are anion numbers here and must differ as well.
std::int64_t packed_common_cation(const Counts& c, std::int64_t cat, std::int64_t row,
                                  std::int64_t col) {
    return 2 * c.q() + c.nc * (c.nc - 1) * c.na + (cat - 1) * c.na * (c.na - 1) +
           (row - 1) * (c.na - 1) + (col - 1) - (col > row ? 1 : 0);
}

} // namespace tobrix::run
