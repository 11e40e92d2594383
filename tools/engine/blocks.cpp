/*
 * Turns a block's shape and the component counts into store positions, and positions back into
 * named elements. A whole-block index splits into data set, then record, then word, with the data
 * set varying slowest. Packed blocks have a four-region layout instead: describe_packed decodes it
 * and the packed position functions encode it, so the two must change together. Sizes and names
 * both rest on what classify fills in, so it has to run first.
 */
#include "engine/blocks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace tobrix::engine {

namespace {

// Words per data set (or in all, for blocks without data sets), as a wide integer.
__int128 words_per_set(Shape shape, const Counts& c) {
    const ShapeTraits& t = traits(shape);
    // Widened before multiplying, because a triple block's n * n * n passes 64 bits at about n =
    // 2.1 million.
    const __int128 n = c.n;
    switch (t.keyed) {
    case Keyed::Component:
        return t.words * n;
    case Keyed::Pair:
        return t.words * n * n;
    case Keyed::Triple:
        return t.words * n * n * n;
    case Keyed::PackedPair:
        // The sum of four regions: two of nm * nc * na, then nc * (nc - 1) * na and na * (na - 1)
        // * nc. With nm = 1, nc = 2, na = 1 this gives 2 * 3 = 6 words, split 2 + 2 + 2 + 0.
        return t.words * __int128{c.nc} * c.na * (2 * __int128{c.nm} + c.nc + c.na - 2);
    }
    return 0;
}

bool has_sets(Shape shape) {
    return traits(shape).data_sets;
}

Side one(const Names& names, std::int64_t x) {
    return {names.ids[x]};
}

Side electrolyte(const Names& names, std::int64_t cat, std::int64_t an) {
    return {names.ids[cat], names.ids[an]};
}

// Inverse of the packed layout: names element p of one data set's part.
void describe_packed(const Counts& c, const Names& n, std::int64_t p, std::int64_t base,
                     Described& d) {
    const std::int64_t q = c.q();
    if (p < 2 * q) {
        const bool second = p >= q; // region 2 holds m-(c a), the direction examined first
        const std::int64_t r = second ? p - q : p;
        const std::int64_t m = r / (c.nc * c.na), cat = r / c.na % c.nc, an = r % c.na;
        Side mol = one(n, n.molecules[m]);
        Side el = electrolyte(n, n.cations[cat], n.anions[an]);
        d.element.sides = second ? std::vector<Side>{mol, el} : std::vector<Side>{el, mol};
        // Regions 1 and 2 order their members alike, so a shift by q reaches the same pair in the
        // other direction.
        d.partner = base + (second ? p - q : p + q);
        d.examined = second;
        return;
    }
    // With a single cation this region is empty, as region 4 is with a single anion. A position
    // inside the block therefore never reaches the divisions by k - 1 below with k = 1.
    const std::int64_t r3 = c.nc * (c.nc - 1) * c.na;
    const bool anion_common = p < 2 * q + r3;
    const std::int64_t k = anion_common ? c.nc : c.na; // members of one sub-block's kind
    const std::int64_t w = k * (k - 1);
    const std::int64_t r = p - 2 * q - (anion_common ? 0 : r3);
    const std::int64_t common = r / w, row = r % w / (k - 1), off = r % w % (k - 1);
    // A row leaves out its own column, so offsets from the diagonal onwards stand for the next
    // column up.
    const std::int64_t col = off < row ? off : off + 1;
    const std::int64_t partner_off = row < col ? row : row - 1;
    // Goes back to the start of the sub-block, then to the entry with row and column swapped. With
    // nm = 1, nc = 2, na = 1, p = 5 decodes to row 1, column 0, and its partner is 5 - 1 + 0 + 0 =
    // 4.
    d.partner = base + p - r % w + col * (k - 1) + partner_off;
    d.examined = row < col;
    if (anion_common) {
        const std::int64_t an = n.anions[common];
        d.element.sides = {electrolyte(n, n.cations[row], an), electrolyte(n, n.cations[col], an)};
    } else {
        const std::int64_t cat = n.cations[common];
        d.element.sides = {electrolyte(n, cat, n.anions[row]), electrolyte(n, cat, n.anions[col])};
    }
}

} // namespace

void set_part(Element& el, Part part, std::int64_t w) {
    const int k = static_cast<int>(w) + 1;
    if (part == Part::Coefficient) el.coefficient = k;
    if (part == Part::Word) el.word = k;
    if (part == Part::Field) el.field = k;
}

std::string block_name(const BlockInfo& b) {
    return b.name;
}

bool has_data_sets(const BlockInfo& b) {
    return has_sets(b.shape);
}

__int128 block_words_wide(const BlockInfo& b, const Counts& c) {
    return words_per_set(b.shape, c) * (has_sets(b.shape) ? c.s : 1);
}

std::int64_t block_words(const BlockInfo& b, const Counts& c) {
    // Narrows the wide product, so the size must already be known to fit in 64 bits.
    return static_cast<std::int64_t>(block_words_wide(b, c));
}

std::int64_t set_words(const BlockInfo& b, const Counts& c) {
    return static_cast<std::int64_t>(words_per_set(b.shape, c));
}

bool word_is_read(const BlockInfo& b, std::int64_t e, const Counts& c,
                  const std::vector<double>& charges) {
    // The test on n also protects the divisions by c.n below.
    if (b.reach == Reach::All || c.n <= 0) return true;
    const ShapeTraits& t = traits(b.shape);
    const std::int64_t within = e % std::max<std::int64_t>(set_words(b, c), 1);
    const std::int64_t element = within / t.words, part = within % t.words;
    switch (b.reach) {
    case Reach::OffDiagonal:
        // The first side varies fastest, so the diagonal is where remainder and quotient agree:
        // for n = 3, element 4 gives 1 and 1.
        return element % c.n != element / c.n;
    case Reach::PairedOffDiagonal:
        return part == t.paired_word && element % c.n != element / c.n;
    case Reach::FirstWord:
        return part == 0;
    case Reach::FirstOfMolecules:
        return part == 0 && charges[static_cast<std::size_t>(element)] == 0;
    case Reach::All:
        break;
    }
    return true;
}

void classify(const std::vector<std::string>& ids, const std::vector<double>& charges,
              Counts& counts, Names& names) {
    names = {ids, {}, {}, {}};
    for (std::size_t x = 0; x < ids.size(); ++x) {
        const auto n = static_cast<std::int64_t>(x);
        if (charges[x] == 0)
            names.molecules.push_back(n);
        else if (charges[x] < 0)
            names.anions.push_back(n);
        else
            names.cations.push_back(n);
    }
    counts.n = static_cast<std::int64_t>(ids.size());
    counts.nm = static_cast<std::int64_t>(names.molecules.size());
    counts.nc = static_cast<std::int64_t>(names.cations.size());
    counts.na = static_cast<std::int64_t>(names.anions.size());
}

double start_value(const BlockInfo& b, std::int64_t e, double marker) {
    const ShapeTraits& t = traits(b.shape);
    // A data set's part is a whole number of records, so the whole-block index gives the right
    // word without removing the set first.
    const std::int64_t w = e % t.words; // the word of its element
    switch (b.start) {
    case Start::Marker:
        return marker;
    case Start::Zero:
        return 0.0;
    case Start::Value:
        return b.value;
    case Start::MarkerAtCoef0:
        return w == 0 ? marker : 0.0;
    case Start::Nrtl3:
        return w == t.paired_word ? b.value : 0.0;
    }
    return 0.0;
}

bool not_given(const BlockInfo& b, std::int64_t e, double v, double marker, double tolerance) {
    const bool first_word = e % traits(b.shape).words == 0;
    switch (b.missing) {
    case Missing::Marker:
        return v == marker;
    case Missing::AbsMarker:
        return std::fabs(v) == marker;
    case Missing::Zero:
        return v == 0.0;
    case Missing::MarkerAtCoef0:
        return first_word ? v == marker : v == 0.0;
    case Missing::AtLeastMarker0:
        return first_word ? v >= marker : v == 0.0;
    case Missing::NearValue:
        // The negated test makes a NaN count as not given, and a difference of exactly the
        // tolerance too. With value 2 and tolerance 0.5, 2.5 is not given but 2.6 is.
        return !(std::fabs(v - b.value) > tolerance);
    }
    return false;
}

std::optional<Described> describe(const BlockInfo& b, std::int64_t e, const Counts& c,
                                  const Names& names) {
    const std::int64_t per_set = static_cast<std::int64_t>(words_per_set(b.shape, c));
    // An empty block is refused here, before per_set is used as a divisor.
    if (e < 0 || per_set <= 0 || e >= block_words(b, c)) return std::nullopt;
    Described d;
    Element& el = d.element;
    el.slot = b.slot;
    el.index = e;
    el.block = b.name;
    const std::int64_t s = has_sets(b.shape) ? e / per_set : 0;
    const std::int64_t r = e % per_set, base = s * per_set, n = c.n;
    if (has_sets(b.shape)) el.data_set = s + 1;
    const ShapeTraits& t = traits(b.shape);
    const std::int64_t k = t.words, rec = r / k, w = r % k;
    set_part(el, t.part, w);
    switch (t.keyed) {
    case Keyed::Component:
        el.sides = {one(names, rec)};
        break;
    case Keyed::Pair: {
        const std::int64_t i = rec % n, j = rec / n;
        const bool paired = t.paired_word < 0 || w == t.paired_word;
        el.sides = {one(names, i), one(names, j)};
        // Swaps the sides within the same data set and word. For n = 3 and one word, record 5 is
        // (2, 1) and its partner is 2 * 3 + 1 = 7. Diagonal and unpaired words keep partner -1.
        if (paired && i != j) d.partner = base + (i * n + j) * k + w;
        d.examined = paired && i < j;
        break;
    }
    case Keyed::Triple: {
        const std::int64_t x = rec % n, y = rec / n % n, z = rec / (n * n);
        el.sides = {one(names, x), one(names, y), one(names, z)};
        const std::int64_t perm[6][3] = {{x, y, z}, {x, z, y}, {y, x, z},
                                         {y, z, x}, {z, x, y}, {z, y, x}};
        for (const auto& p : perm) {
            const std::int64_t at = base + (p[0] + n * p[1] + n * n * p[2]) * k + w;
            // Drops orderings that land on the element itself. When two sides are equal, the
            // remaining positions appear twice: (0, 0, 1) with n = 2 and one word gives 2, 2, 1,
            // 1.
            if (at != e) d.permutations.push_back(at);
        }
        break;
    }
    case Keyed::PackedPair:
        // Takes the position within the set, with base passed along so that the partner comes out
        // as a whole-block index.
        describe_packed(c, names, r, base, d);
        break;
    }
    return d;
}

std::int64_t element_position(const BlockInfo& b, const Counts& c,
                              std::initializer_list<std::int64_t> members) {
    std::int64_t at = 0, scale = 1;
    for (std::int64_t x : members) {
        // The first member varies fastest, matching describe: {2, 1} with n = 3 gives record 2 + 1
        // * 3 = 5.
        at += x * scale;
        scale *= c.n;
    }
    return at * traits(b.shape).words;
}

std::int64_t packed_molecule_second(const Counts& c, std::int64_t m, std::int64_t cat,
                                    std::int64_t an) {
    // The anion varies fastest, then the cation, then the molecule. With nc = 2 and na = 3, m = 2,
    // cat = 1, an = 3 gives (1 * 2 + 0) * 3 + 2 = 8.
    return ((m - 1) * c.nc + (cat - 1)) * c.na + (an - 1);
}

std::int64_t packed_molecule_first(const Counts& c, std::int64_t m, std::int64_t cat,
                                   std::int64_t an) {
    return c.q() + packed_molecule_second(c, m, cat, an);
}

std::int64_t packed_common_anion(const Counts& c, std::int64_t an, std::int64_t row,
                                 std::int64_t col) {
    // Row and column must differ, since the diagonal has no word and an equal pair would give the
    // position of the next column.
    return 2 * c.q() + (an - 1) * c.nc * (c.nc - 1) + (row - 1) * (c.nc - 1) + (col - 1) -
           (col > row ? 1 : 0);
}

std::int64_t packed_common_cation(const Counts& c, std::int64_t cat, std::int64_t row,
                                  std::int64_t col) {
    // Skips the first three regions. With nm = 1, nc = 1, na = 3, row 1 and column 3 give 6 + 0 +
    // 0 + 0 + 2 - 1 = 7.
    return 2 * c.q() + c.nc * (c.nc - 1) * c.na + (cat - 1) * c.na * (c.na - 1) +
           (row - 1) * (c.na - 1) + (col - 1) - (col > row ? 1 : 0);
}

} // namespace tobrix::engine
