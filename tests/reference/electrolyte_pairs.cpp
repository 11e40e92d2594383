#include "electrolyte_pairs.h"

#include <cmath>

#include "reference.h"

namespace tobrix::reference {

namespace {

constexpr std::int64_t kChargeSlot = 13;
constexpr std::int64_t kAnionIndexSlot = 180, kCationIndexSlot = 181, kMoleculeIndexSlot = 182;
constexpr std::int64_t kOneTenthSlot = 360;
constexpr double kPairDefault = 0.3;   // phase 1
constexpr double kPackedDefault = 0.2; // phases 2 to 4
constexpr double kOneTenth = 0.1;
constexpr std::int64_t kQuietMode = 100;

enum Kind { molecule, cation, anion };

// Exactly 0 a molecule, below 0 an anion, any other value (NaN included) a cation.
Kind kind_of(std::int64_t x) {
    const double z = real(kChargeSlot, x);
    if (z == 0.0) return molecule;
    if (z < 0.0) return anion;
    return cation;
}

struct Counts {
    std::int64_t of[3] = {0, 0, 0};
};

// Component x's number among its kind: its index-block real plus 0.01, truncated toward zero.
// The library gives a component whose number is not one of 1..count (a NaN, an infinity, a
// huge value) no part in any pair of phases 2 to 4; so does the reference, with 0.
std::int64_t num(std::int64_t x, const Counts& counts) {
    const Kind k = kind_of(x);
    const std::int64_t slot = k == molecule ? kMoleculeIndexSlot
                              : k == cation ? kCationIndexSlot
                                            : kAnionIndexSlot;
    const double u = real(slot, x) + 0.01;
    if (!(u >= 1.0 && u < static_cast<double>(counts.of[k]) + 1.0)) return 0;
    return static_cast<std::int64_t>(u);
}

// The six size cells, words 62 to 67 of WUXA_PPSCLR.
std::int64_t* size_cells() {
    return &WUXA_PPSCLR[62];
}

// TOBRIX_STORE2 with the size cells as arguments 6 to 11.
std::int64_t position(std::int64_t mode, std::int64_t i, std::int64_t j, std::int64_t k) {
    std::int64_t* c = size_cells();
    std::int64_t p = 0;
    store2(&mode, &i, &j, &k, &p, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
    return p;
}

// The 0.1 substitution of GM081E: on when switch 71 or 74 is non-zero, for a kept value exactly
// 0.3 or 0.2, where `allowed` says the per-component values permit it.
Word one_tenth(const Variant& v, Word kept, bool allowed) {
    if (!v.one_tenth) return kept;
    const bool switched = KEL_DBGOUT[71] != 0 || KEL_DBGOUT[74] != 0;
    const double k = real_of(kept);
    if (switched && (k == 0.3 || k == 0.2) && allowed) return word_of(kOneTenth);
    return kept;
}

bool below_marker(std::int64_t x) {
    return real(kOneTenthSlot, x) < missing_value_marker();
}

// The kept-value rule for the pair whose X is word *px and Y word *py, with default d. The
// tolerance and the mode word are read afresh at each test. `substitute` has the last word on
// the kept value (phases 1 and 2 of GM081E).
template <class Substitute>
void settle(Word* px, Word* py, double d, const Site& negative, const Site& asymmetry,
            const Items& items, Substitute&& substitute) {
    const Word wx = *px, wy = *py;
    const double x = real_of(wx), y = real_of(wy);
    // 1. A negative X is warned about.
    if (x < 0.0) offer_warning(negative, items);
    Word kept;
    if (std::fabs(x - d) > tolerance()) {
        // 2. X is set and kept; two set values that disagree are warned about, a difference that
        // is not a number counting as more than t.
        kept = wx;
        if (!(std::fabs(y - d) <= tolerance()) && !(std::fabs(x - y) <= tolerance()) &&
            mode_word() != kQuietMode)
            offer_warning(asymmetry, items);
    } else {
        // 3. Otherwise Y is kept.
        kept = wy;
    }
    kept = substitute(kept);
    // 4. Both positions take it, X's first.
    *px = kept;
    *py = kept;
}

Word* packed(const Variant& v, std::int64_t base, std::int64_t p) {
    return &element(v.packed_slot, base + p);
}

// Phase 1: every pair of components, whatever their kinds.
void phase1(const Variant& v, std::int64_t s, std::int64_t n) {
    const std::int64_t designated = KEL_NCOMP[11];
    for (std::int64_t i = 0; i + 1 < n; ++i)
        for (std::int64_t j = i + 1; j < n; ++j) {
            Word* px = &element(v.pair_slot, v.stride * (s * n * n + j * n + i) + v.field);
            Word* py = &element(v.pair_slot, v.stride * (s * n * n + i * n + j) + v.field);
            const Items items{{i, j, 0, 0}, s + 1, real_of(*px)};
            settle(px, py, kPairDefault, v.sites[0], v.sites[1], items, [&](Word kept) {
                const bool allowed = (i + 1 == designated && below_marker(j)) ||
                                     (j + 1 == designated && below_marker(i));
                return one_tenth(v, kept, allowed);
            });
        }
}

// Phase 2: molecule x, cation y, anion z; X in region 2 (mode 3), Y in region 1 (mode 4).
void phase2(const Variant& v, std::int64_t s, std::int64_t n, std::int64_t base,
            const Counts& counts) {
    for (std::int64_t x = 0; x < n; ++x) {
        if (kind_of(x) != molecule || num(x, counts) == 0) continue;
        for (std::int64_t y = 0; y < n; ++y) {
            if (kind_of(y) != cation || num(y, counts) == 0) continue;
            for (std::int64_t z = 0; z < n; ++z) {
                if (kind_of(z) != anion || num(z, counts) == 0) continue;
                const std::int64_t mx = num(x, counts), cy = num(y, counts), az = num(z, counts);
                Word* px = packed(v, base, position(3, az, cy, mx));
                Word* py = packed(v, base, position(4, cy, az, mx));
                const Items items{{x, y, z, 0}, s + 1, real_of(*px)};
                settle(px, py, kPackedDefault, v.sites[2], v.sites[3], items,
                       [&](Word kept) { return one_tenth(v, kept, below_marker(x)); });
            }
        }
    }
}

// Phases 3 and 4: like ions x < y of kind `like`, counter-ion z, at the two positions of `mode`
// (2: common-anion region, 1: common-cation region). Two like ions with the same number would
// address the diagonal, which is no part of the layout: the library skips such a pair, and so
// does the reference.
void like_ion_phase(const Variant& v, std::int64_t s, std::int64_t n, std::int64_t base,
                    const Counts& counts, Kind like, Kind counter, std::int64_t mode,
                    const Site& negative, const Site& asymmetry) {
    for (std::int64_t x = 0; x + 1 < n; ++x) {
        if (kind_of(x) != like || num(x, counts) == 0) continue;
        for (std::int64_t y = x + 1; y < n; ++y) {
            if (kind_of(y) != like || num(y, counts) == 0) continue;
            if (num(x, counts) == num(y, counts)) continue;
            for (std::int64_t z = 0; z < n; ++z) {
                if (kind_of(z) != counter || num(z, counts) == 0) continue;
                const std::int64_t nx = num(x, counts), ny = num(y, counts), nz = num(z, counts);
                Word* px = packed(v, base, position(mode, ny, nz, nx));
                Word* py = packed(v, base, position(mode, nx, nz, ny));
                // An electrolyte is always named (cation anion).
                const Items items = like == cation ? Items{{x, z, y, z}, s + 1, real_of(*px)}
                                                   : Items{{z, x, z, y}, s + 1, real_of(*px)};
                settle(px, py, kPackedDefault, negative, asymmetry, items,
                       [](Word kept) { return kept; });
            }
        }
    }
}

} // namespace

void prepare_electrolyte_pairs(const Variant& v, const std::int64_t* s) {
    // Counting: classify every component by its charge.
    const std::int64_t n = component_count();
    Counts counts;
    for (std::int64_t x = 0; x < n; ++x) ++counts.of[kind_of(x)];
    const std::int64_t nm = counts.of[molecule], nc = counts.of[cation], na = counts.of[anion];
    // The size cells, on every call, before S is looked at.
    std::int64_t* cells = size_cells();
    cells[0] = nm;
    cells[1] = nc;
    cells[2] = na;
    cells[3] = nm * nc * na;
    cells[4] = nm * nc * na;
    cells[5] = nc * (nc - 1) * na;
    const std::int64_t sets = *s;
    if (sets <= 0) return;
    for (std::int64_t set = 0; set < sets; ++set) {
        // The data set's part of the packed block, from the size cells as they stand.
        const std::int64_t cm = cells[0], cc = cells[1], ca = cells[2];
        const std::int64_t length = cc * ca * (2 * cm + cc + ca - 2);
        const std::int64_t base = set * length;
        phase1(v, set, n);
        phase2(v, set, n, base, counts);
        like_ion_phase(v, set, n, base, counts, cation, anion, 2, v.sites[4], v.sites[5]);
        like_ion_phase(v, set, n, base, counts, anion, cation, 1, v.sites[6], v.sites[7]);
    }
}

} // namespace tobrix::reference
