#include "engine/blocks.h"

#include <array>
#include <cmath>
#include <string>

namespace tobrix::engine {

namespace {

constexpr std::array kBlocks = {
    BlockInfo{28, "GM05_THREE", Shape::ThreePerComponent, Start::Zero, Missing::Zero, Fill::Default,
              0},
    BlockInfo{165, "GM18A_A", Shape::Components, Start::Marker, Missing::Marker, Fill::Default, 0},
    BlockInfo{166, "GM18A_PAIR_166", Shape::Coef5Matrix, Start::MarkerAtCoef0,
              Missing::MarkerAtCoef0, Fill::Estimate, 0},
    BlockInfo{167, "GM18A_PAIR_167", Shape::Coef5Matrix, Start::Zero, Missing::Zero, Fill::Estimate,
              0},
    BlockInfo{168, "GM18A_PAIR_168", Shape::Coef5Matrix, Start::Zero, Missing::Zero, Fill::Default,
              0},
    BlockInfo{169, "GM18A_PAIR_169", Shape::Coef5Matrix, Start::Zero, Missing::Zero, Fill::Default,
              0},
    BlockInfo{170, "GM18A_B", Shape::Components, Start::Marker, Missing::Marker, Fill::Default, 0},
    BlockInfo{171, "GM18A_PAIR_171", Shape::Coef5Matrix, Start::Zero, Missing::Zero, Fill::Default,
              0},
    BlockInfo{178, "GMELCM", Shape::Matrix, Start::Value, Missing::NearValue, Fill::Default, 0.3},
    BlockInfo{179, "GMELCN", Shape::Packed, Start::Value, Missing::NearValue, Fill::Default, 0.2},
    BlockInfo{188, "GM18_PAIR_188", Shape::Coef5Matrix, Start::MarkerAtCoef0,
              Missing::AtLeastMarker0, Fill::Default, 0},
    BlockInfo{189, "GM18_PAIR_189", Shape::Coef5Matrix, Start::Zero, Missing::Zero, Fill::Default,
              0},
    BlockInfo{190, "GM18_PAIR_190", Shape::Coef5Matrix, Start::Zero, Missing::Zero, Fill::Default,
              0},
    BlockInfo{191, "GM18_PAIR_191", Shape::Coef5Matrix, Start::Zero, Missing::Zero, Fill::Default,
              0},
    BlockInfo{192, "GM18_PAIR_192", Shape::Coef5Matrix, Start::Zero, Missing::Zero, Fill::Default,
              0},
    BlockInfo{193, "GM18_TRIPLE_193", Shape::Triples, Start::Zero, Missing::Zero, Fill::Default, 0},
    BlockInfo{194, "GM18_PAIR_194", Shape::Coef5Matrix, Start::MarkerAtCoef0,
              Missing::AtLeastMarker0, Fill::Default, 0},
    BlockInfo{204, "GMSA81_P", Shape::Matrix, Start::Marker, Missing::Marker, Fill::Default, 0},
    BlockInfo{205, "GMSA81_COEF", Shape::Coef5PerComponent, Start::Marker, Missing::Marker,
              Fill::Default, 0},
    BlockInfo{206, "GMSA81_C", Shape::ComponentsPerSet, Start::Marker, Missing::Marker,
              Fill::Default, 0},
    BlockInfo{207, "GMSA81_Q", Shape::Matrix, Start::Marker, Missing::Marker, Fill::Default, 0},
    BlockInfo{212, "GMSA81_A", Shape::ComponentsPerSet, Start::Marker, Missing::Marker,
              Fill::Default, 0},
    BlockInfo{213, "GMSA81_B", Shape::ComponentsPerSet, Start::Marker, Missing::Marker,
              Fill::PerComponent, 0},
    BlockInfo{360, "GM081E_SUBST", Shape::Components, Start::Marker, Missing::Marker, Fill::Default,
              0},
    BlockInfo{364, "GMSA81_B_SOURCE", Shape::Components, Start::Marker, Missing::Marker,
              Fill::Default, 0},
    BlockInfo{438, "VAQ003_DEFAULTS", Shape::Components, Start::Marker, Missing::Marker,
              Fill::Default, 0},
    BlockInfo{448, "VAQ003_TARGET", Shape::TwoPerComponent, Start::Marker, Missing::AbsMarker,
              Fill::PerComponent, 0},
    BlockInfo{480, "NRTL", Shape::Records8, Start::Nrtl3, Missing::NearValue, Fill::Default, 0.3},
    BlockInfo{778, "GM18_TRIPLE_778", Shape::Triples, Start::Zero, Missing::Zero, Fill::Default, 0},
    BlockInfo{779, "GM18_TRIPLE_779", Shape::Triples, Start::Zero, Missing::Zero, Fill::Default, 0},
    BlockInfo{780, "GM18_TRIPLE_780", Shape::Triples, Start::Zero, Missing::Zero, Fill::Default, 0},
    BlockInfo{781, "GM18_TRIPLE_781", Shape::Triples, Start::Zero, Missing::Zero, Fill::Default, 0},
    BlockInfo{1451, "GM05_ONE", Shape::ComponentsPerSet, Start::Zero, Missing::Zero, Fill::Default,
              0},
    BlockInfo{1459, "GMENCN", Shape::Packed, Start::Value, Missing::NearValue, Fill::Default, 0.2},
};

// Words per data set (or in all, for blocks without data sets), as a wide integer.
__int128 words_per_set(Shape shape, const Counts& c) {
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
        return __int128{c.nc} * c.na * (2 * __int128{c.nm} + c.nc + c.na - 2);
    case Shape::Records8:
        return 8 * n * n;
    }
    return 0;
}

bool has_sets(Shape shape) {
    return shape != Shape::Components;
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
        d.partner = base + (second ? p - q : p + q);
        d.examined = second;
        return;
    }
    const std::int64_t r3 = c.nc * (c.nc - 1) * c.na;
    const bool anion_common = p < 2 * q + r3;
    const std::int64_t k = anion_common ? c.nc : c.na; // members of one sub-block's kind
    const std::int64_t w = k * (k - 1);
    const std::int64_t r = p - 2 * q - (anion_common ? 0 : r3);
    const std::int64_t common = r / w, row = r % w / (k - 1), off = r % w % (k - 1);
    const std::int64_t col = off < row ? off : off + 1;
    const std::int64_t partner_off = row < col ? row : row - 1;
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

std::span<const BlockInfo> block_catalogue() {
    return kBlocks;
}

const BlockInfo* find_block(std::int64_t slot) {
    for (const BlockInfo& b : kBlocks)
        if (b.slot == slot) return &b;
    return nullptr;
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
    return static_cast<std::int64_t>(block_words_wide(b, c));
}

std::int64_t set_words(const BlockInfo& b, const Counts& c) {
    return static_cast<std::int64_t>(words_per_set(b.shape, c));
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
    switch (b.start) {
    case Start::Marker:
        return marker;
    case Start::Zero:
        return 0.0;
    case Start::Value:
        return b.value;
    case Start::MarkerAtCoef0:
        return e % 5 == 0 ? marker : 0.0;
    case Start::Nrtl3:
        return e % 8 == 2 ? b.value : 0.0;
    }
    return 0.0;
}

bool not_given(const BlockInfo& b, std::int64_t e, double v, double marker, double tolerance) {
    switch (b.missing) {
    case Missing::Marker:
        return v == marker;
    case Missing::AbsMarker:
        return std::fabs(v) == marker;
    case Missing::Zero:
        return v == 0.0;
    case Missing::MarkerAtCoef0:
        return e % 5 == 0 ? v == marker : v == 0.0;
    case Missing::AtLeastMarker0:
        return e % 5 == 0 ? v >= marker : v == 0.0;
    case Missing::NearValue:
        return !(std::fabs(v - b.value) > tolerance);
    }
    return false;
}

std::optional<Described> describe(const BlockInfo& b, std::int64_t e, const Counts& c,
                                  const Names& names) {
    const std::int64_t per_set = static_cast<std::int64_t>(words_per_set(b.shape, c));
    if (e < 0 || per_set <= 0 || e >= block_words(b, c)) return std::nullopt;
    Described d;
    Element& el = d.element;
    el.slot = b.slot;
    el.index = e;
    el.block = b.name;
    const std::int64_t s = has_sets(b.shape) ? e / per_set : 0;
    const std::int64_t r = e % per_set, base = s * per_set, n = c.n;
    if (has_sets(b.shape)) el.data_set = s + 1;
    switch (b.shape) {
    case Shape::Components:
    case Shape::ComponentsPerSet:
        el.sides = {one(names, r)};
        break;
    case Shape::Coef5PerComponent:
        el.sides = {one(names, r / 5)};
        el.coefficient = static_cast<int>(r % 5) + 1;
        break;
    case Shape::TwoPerComponent:
    case Shape::ThreePerComponent: {
        const std::int64_t k = b.shape == Shape::TwoPerComponent ? 2 : 3;
        el.sides = {one(names, r / k)};
        el.word = static_cast<int>(r % k) + 1;
        break;
    }
    case Shape::Matrix:
    case Shape::Coef5Matrix: {
        const bool coef = b.shape == Shape::Coef5Matrix;
        const std::int64_t k = coef ? 5 : 1, rec = r / k, i = rec % n, j = rec / n;
        el.sides = {one(names, i), one(names, j)};
        if (coef) el.coefficient = static_cast<int>(r % 5) + 1;
        if (i != j) d.partner = base + (i * n + j) * k + r % k;
        d.examined = i < j;
        break;
    }
    case Shape::Records8: {
        const std::int64_t rec = r / 8, f = r % 8, p = rec % n, q = rec / n;
        el.field = static_cast<int>(f) + 1;
        el.sides = {one(names, p), one(names, q)};
        if (f == 2 && p != q) d.partner = base + 8 * (p * n + q) + 2;
        d.examined = f == 2 && p < q;
        break;
    }
    case Shape::Triples: {
        const std::int64_t x = r % n, y = r / n % n, z = r / (n * n);
        el.sides = {one(names, x), one(names, y), one(names, z)};
        const std::int64_t perm[6][3] = {{x, y, z}, {x, z, y}, {y, x, z},
                                         {y, z, x}, {z, x, y}, {z, y, x}};
        for (const auto& t : perm) {
            const std::int64_t w = base + t[0] + n * t[1] + n * n * t[2];
            if (w != e) d.permutations.push_back(w);
        }
        break;
    }
    case Shape::Packed:
        describe_packed(c, names, r, base, d);
        break;
    }
    return d;
}

std::int64_t packed_molecule_second(const Counts& c, std::int64_t m, std::int64_t cat,
                                    std::int64_t an) {
    return ((m - 1) * c.nc + (cat - 1)) * c.na + (an - 1);
}

std::int64_t packed_molecule_first(const Counts& c, std::int64_t m, std::int64_t cat,
                                   std::int64_t an) {
    return c.q() + packed_molecule_second(c, m, cat, an);
}

std::int64_t packed_common_anion(const Counts& c, std::int64_t an, std::int64_t row,
                                 std::int64_t col) {
    return 2 * c.q() + (an - 1) * c.nc * (c.nc - 1) + (row - 1) * (c.nc - 1) + (col - 1) -
           (col > row ? 1 : 0);
}

std::int64_t packed_common_cation(const Counts& c, std::int64_t cat, std::int64_t row,
                                  std::int64_t col) {
    return 2 * c.q() + c.nc * (c.nc - 1) * c.na + (cat - 1) * c.na * (c.na - 1) +
           (row - 1) * (c.na - 1) + (col - 1) - (col > row ? 1 : 0);
}

} // namespace tobrix::engine
