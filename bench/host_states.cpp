#include "host_states.h"

#include <algorithm>
#include <bit>
#include <string>

#include "tobrix/tobrix.h"
#include "tobrix_emu/emulator.h"

namespace tobrix::bench {

namespace emu = tobrix::emu;
using Word = emu::Word;

namespace {

// splitmix64: the same values on every machine and every run.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : x_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (x_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }
    double between(double lo, double hi) { return lo + (hi - lo) * unit(); }

  private:
    std::uint64_t x_;
};

Word w(double v) {
    return std::bit_cast<Word>(v);
}

// A freshly laid-out block of `words` words, written directly: the big blocks hold 10^7 words.
Word* new_block(std::int64_t slot, std::int64_t words) {
    return emu::store() + emu::layout(slot, words);
}

struct Kinds {
    std::int64_t nm, nc, na;
};

Kinds kinds(std::int64_t n) {
    const std::int64_t third = n / 3;
    return {third, third, n - 2 * third};
}

// Elements of one data set's part of a packed electrolyte pair block.
std::int64_t packed_length(std::int64_t n) {
    const Kinds k = kinds(n);
    return k.nc * k.na * (2 * k.nm + k.nc + k.na - 2);
}

std::int64_t position(std::int64_t mode, std::int64_t i, std::int64_t j, std::int64_t k,
                      const Kinds& z) {
    const std::int64_t q = z.nm * z.nc * z.na, r3 = z.nc * (z.nc - 1) * z.na;
    std::int64_t p = 0;
    TOBRIX_STORE2(&mode, &i, &j, &k, &p, &z.nm, &z.nc, &z.na, &q, &q, &r3);
    return p;
}

// Both directions of one pair around the default d: mostly at d, given on one side, or given
// alike on both; about one pair in a thousand disagrees and one in two thousand is negative, so
// warnings stay rare next to the pairs visited.
void fill_pair(std::int64_t slot, std::int64_t ex, std::int64_t ey, double d, Rng& rng) {
    const double r = rng.unit(), v = rng.between(0.4, 0.9);
    double x = d, y = d;
    if (r < 0.45) {
    } else if (r < 0.65) {
        x = v;
    } else if (r < 0.85) {
        y = v;
    } else if (r < 0.9985) {
        x = y = v;
    } else if (r < 0.9995) {
        x = v;
        y = v + 0.1;
    } else {
        x = -v;
    }
    emu::set_real(slot, ex, x);
    emu::set_real(slot, ey, y);
}

// f(x, y) with the elements of X and Y of every pair of one data set's part of the packed block,
// in the electrolyte routines' visiting order: molecule-electrolyte, cation-pair, anion-pair.
template <class F> void each_packed_pair(std::int64_t n, F&& f) {
    const Kinds z = kinds(n);
    for (std::int64_t m = 1; m <= z.nm; ++m)
        for (std::int64_t c = 1; c <= z.nc; ++c)
            for (std::int64_t a = 1; a <= z.na; ++a)
                f(position(3, a, c, m, z), position(4, c, a, m, z));
    for (std::int64_t c1 = 1; c1 <= z.nc; ++c1)
        for (std::int64_t c2 = c1 + 1; c2 <= z.nc; ++c2)
            for (std::int64_t a = 1; a <= z.na; ++a)
                f(position(2, c2, a, c1, z), position(2, c1, a, c2, z));
    for (std::int64_t a1 = 1; a1 <= z.na; ++a1)
        for (std::int64_t a2 = a1 + 1; a2 <= z.na; ++a2)
            for (std::int64_t c = 1; c <= z.nc; ++c)
                f(position(1, a2, c, a1, z), position(1, a1, c, a2, z));
}

// f(x, y) with the elements of X and Y of every component pair (i, j > i) of data set `set` in a
// matrix block with `stride` words per ordered pair, in visiting order.
template <class F>
void each_component_pair(std::int64_t n, std::int64_t set, std::int64_t stride, std::int64_t field,
                         F&& f) {
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = i + 1; j < n; ++j)
            f(stride * (set * n * n + j * n + i) + field,
              stride * (set * n * n + i * n + j) + field);
}

// Every pair of the molecule-electrolyte, common-anion and common-cation regions of S data sets.
void fill_packed(std::int64_t slot, std::int64_t n, std::int64_t s, Rng& rng) {
    const std::int64_t len = packed_length(n);
    emu::layout(slot, len * s);
    for (std::int64_t set = 0; set < s; ++set) {
        const std::int64_t b = set * len;
        each_packed_pair(
            n, [&](std::int64_t x, std::int64_t y) { fill_pair(slot, b + x, b + y, 0.2, rng); });
    }
}

// A matrix block with `stride` words per ordered pair (p, q) at stride*(s*N*N + q*N + p) + field;
// every other word holds an unrelated value.
void fill_pair_matrix(std::int64_t slot, std::int64_t n, std::int64_t s, std::int64_t stride,
                      std::int64_t field, double d, Rng& rng) {
    emu::layout(slot, stride * n * n * s);
    for (std::int64_t e = 0; e < stride * n * n * s; ++e) emu::set_real(slot, e, rng.unit());
    for (std::int64_t set = 0; set < s; ++set)
        each_component_pair(n, set, stride, field,
                            [&](std::int64_t x, std::int64_t y) { fill_pair(slot, x, y, d, rng); });
}

// A block of `words` words, each missing (the marker, or the value `missing`) with probability
// p_missing, else a value in [0.5, 1.5).
void fill_missing(std::int64_t slot, std::int64_t words, double p_missing, double missing,
                  Rng& rng) {
    Word* b = new_block(slot, words);
    for (std::int64_t e = 0; e < words; ++e)
        b[e] = w(rng.unit() < p_missing ? missing : rng.between(0.5, 1.5));
}

void per_component(std::int64_t slot, std::int64_t n, Rng& rng) {
    fill_missing(slot, n, 0.0, 0.0, rng);
}

// --- The routines' host states ---------------------------------------------------------------

void electrolyte_common(std::int64_t n) {
    set_components(n);
    emu::set_gate_answer(0);
}

void lay_out_gm081(std::int64_t n, std::int64_t s) {
    Rng rng(81);
    electrolyte_common(n);
    fill_pair_matrix(178, n, s, 1, 0, 0.3, rng);
    fill_packed(179, n, s, rng);
}

void lay_out_gm081e(std::int64_t n, std::int64_t s) {
    Rng rng(810);
    electrolyte_common(n);
    fill_pair_matrix(480, n, s, 8, 2, 0.3, rng);
    fill_packed(179, n, s, rng);
    // The 0.1 substitution is on: some slot-360 values below the marker, some at it.
    fill_missing(360, n, 0.5, emu::marker(), rng);
    emu::set_switch(71, 1);
    emu::set_designated(1);
}

void lay_out_gm051e(std::int64_t n, std::int64_t s) {
    Rng rng(51);
    electrolyte_common(n);
    fill_pair_matrix(480, n, s, 8, 2, 0.3, rng);
    fill_packed(1459, n, s, rng);
}

void lay_out_gm05(std::int64_t n, std::int64_t s) {
    Rng rng(5);
    set_components(n);
    // The charge block is stepped by N words per data set.
    emu::layout(13, n * s);
    for (std::int64_t e = 0; e < n * s; ++e) emu::set_real(13, e, e % 3 == 0 ? 0.0 : 1.0);
    fill_missing(28, 3 * n * s, 0.0, 0.0, rng);
    fill_missing(1451, n * s, 0.0, 0.0, rng);
}

void gm18_pairs(std::int64_t n, std::int64_t s, Rng& rng) {
    emu::set_component_count(n);
    const double m = emu::marker();
    for (std::int64_t slot : {188, 189, 190, 191, 192, 194}) {
        Word* b = new_block(slot, 5 * n * n * s);
        for (std::int64_t e = 0; e < 5 * n * n * s; ++e) {
            const double r = rng.unit();
            const bool marked = (slot == 188 || slot == 194) && e % 5 == 0;
            b[e] = w(marked && r < 0.3 ? m : r < 0.6 ? 0.0 : rng.between(0.5, 1.5));
        }
    }
}

// Every triple word given at random, 60% of them zero: nearly every triple is mixed.
void lay_out_gm18(std::int64_t n, std::int64_t s) {
    Rng rng(18);
    gm18_pairs(n, s, rng);
    for (std::int64_t slot : {193, 778, 779, 780, 781})
        fill_missing(slot, n * n * n * s, 0.6, 0.0, rng);
}

// As a real parameter set has them: nine triples in ten consistent (half of them given at all
// six positions, alike, half at none), one in ten given at some of its positions only.
void lay_out_gm18_fill10(std::int64_t n, std::int64_t s) {
    Rng rng(1810);
    gm18_pairs(n, s, rng);
    for (std::int64_t slot : {193, 778, 779, 780, 781}) {
        Word* b = new_block(slot, n * n * n * s);
        for (std::int64_t set = 0; set < s; ++set)
            for (std::int64_t i = 0; i < n; ++i)
                for (std::int64_t j = i; j < n; ++j)
                    for (std::int64_t k = j; k < n; ++k) {
                        const std::int64_t at[6] = {k + n * i + n * n * j, k + n * j + n * n * i,
                                                    i + n * j + n * n * k, i + n * k + n * n * j,
                                                    j + n * i + n * n * k, j + n * k + n * n * i};
                        const double r = rng.unit(), v = rng.between(0.5, 1.5);
                        const std::uint64_t some = rng.next();
                        for (int p = 0; p < 6; ++p) {
                            const bool given = r < 0.45 || (r >= 0.9 && (some >> p & 1));
                            b[n * n * n * set + at[p]] = w(given ? v : 0.0);
                        }
                    }
    }
}

void lay_out_gm18a(std::int64_t n, std::int64_t s) {
    Rng rng(181);
    set_components(n);
    const double m = emu::marker();
    for (std::int64_t slot : {166, 167, 168, 169, 171}) {
        Word* b = new_block(slot, 5 * n * n * s);
        for (std::int64_t e = 0; e < 5 * n * n * s; ++e) {
            const double r = rng.unit();
            const bool marked = slot == 166 && e % 5 == 0;
            b[e] = w(marked && r < 0.4 ? m : r < 0.6 ? 0.0 : rng.between(0.5, 1.5));
        }
    }
    per_component(165, n, rng);
    per_component(170, n, rng);
}

void lay_out_gmsa81(std::int64_t n, std::int64_t s) {
    Rng rng(1081);
    set_components(n);
    const double m = emu::marker();
    per_component(364, n, rng);
    for (std::int64_t slot : {212, 213, 206}) fill_missing(slot, n * s, 0.5, m, rng);
    fill_missing(205, 5 * n * s, 0.5, m, rng);
    for (std::int64_t slot : {204, 207}) fill_missing(slot, n * n * s, 0.5, m, rng);
}

void lay_out_vaq003(std::int64_t n, std::int64_t s) {
    Rng rng(3);
    emu::set_component_count(n);
    const double m = emu::marker();
    per_component(438, n, rng);
    emu::layout(448, 2 * n * s);
    for (std::int64_t e = 0; e < 2 * n * s; ++e) {
        const double r = rng.unit();
        emu::set_real(448, e, e % 2 == 0 && r < 0.25 ? m : e % 2 == 0 && r < 0.5 ? -m : r);
    }
}

// Charge and index words read by the electrolyte routines.
std::int64_t classified(std::int64_t n) {
    return 2 * n;
}

std::int64_t words_gm081(std::int64_t n, std::int64_t s) {
    return classified(n) + (n * (n - 1) + packed_length(n)) * s;
}
std::int64_t words_gm081e(std::int64_t n, std::int64_t s) {
    return words_gm081(n, s) + n; // and the slot-360 values
}
std::int64_t words_none(std::int64_t, std::int64_t) {
    return 0;
}
std::int64_t words_gm18(std::int64_t n, std::int64_t s) {
    return (6 * 5 * n * (n - 1) + 5 * n * n * n) * s;
}
std::int64_t words_gm18a(std::int64_t n, std::int64_t s) {
    return 5 * 5 * n * n * s + 3 * n;
}
std::int64_t words_gmsa81(std::int64_t n, std::int64_t s) {
    return 2 * n + (3 * n + kinds(n).nm + 2 * n * n) * s;
}
std::int64_t words_vaq003(std::int64_t n, std::int64_t s) {
    return n + n * s;
}

// X and Y of every pair, as store words, in visiting order: per data set, the component pairs
// (i, j > i) of the phase-1 block, then molecule-electrolyte, cation-pair and anion-pair pairs of
// the packed block, as fill_pair_matrix and fill_packed lay them out.
std::vector<std::uint32_t> electrolyte_order(std::int64_t pair_slot, std::int64_t stride,
                                             std::int64_t field, std::int64_t packed_slot,
                                             std::int64_t n, std::int64_t s) {
    const std::int64_t len = packed_length(n);
    const std::int64_t pairs = emu::offset(pair_slot), packed = emu::offset(packed_slot);
    std::vector<std::uint32_t> out;
    const auto add = [&](std::int64_t base) {
        return [&out, base](std::int64_t x, std::int64_t y) {
            out.push_back(static_cast<std::uint32_t>(base + x));
            out.push_back(static_cast<std::uint32_t>(base + y));
        };
    };
    for (std::int64_t set = 0; set < s; ++set) {
        each_component_pair(n, set, stride, field, add(pairs));
        each_packed_pair(n, add(packed + set * len));
    }
    return out;
}

std::vector<std::uint32_t> order_gm081(std::int64_t n, std::int64_t s) {
    return electrolyte_order(178, 1, 0, 179, n, s);
}
std::vector<std::uint32_t> order_gm081e(std::int64_t n, std::int64_t s) {
    return electrolyte_order(480, 8, 2, 179, n, s);
}
std::vector<std::uint32_t> order_gm051e(std::int64_t n, std::int64_t s) {
    return electrolyte_order(480, 8, 2, 1459, n, s);
}

constexpr HostCase kCases[] = {
    {"GM081", TOBRIX_GM081, lay_out_gm081, words_gm081, true, false, order_gm081},
    {"GM081E", TOBRIX_GM081E, lay_out_gm081e, words_gm081e, true, false, order_gm081e},
    {"GM051E", TOBRIX_GM051E, lay_out_gm051e, words_gm081, true, false, order_gm051e},
    {"GM05RK", TOBRIX_GM05RK, lay_out_gm05, words_none, false, false},
    {"GM05SR", TOBRIX_GM05SR, lay_out_gm05, words_none, false, false},
    {"GM18", TOBRIX_GM18, lay_out_gm18, words_gm18, false, true},
    {"GM18_fill10", TOBRIX_GM18, lay_out_gm18_fill10, words_gm18, false, true},
    {"GM18A", TOBRIX_GM18A, lay_out_gm18a, words_gm18a, false, false},
    {"GMSA81", TOBRIX_GMSA81, lay_out_gmsa81, words_gmsa81, false, false},
    {"VAQ003", TOBRIX_VAQ003, lay_out_vaq003, words_vaq003, false, false},
};

} // namespace

std::span<const HostCase> host_cases() {
    return kCases;
}

std::vector<StoreRange> laid_out_blocks() {
    std::vector<StoreRange> out;
    for (std::int64_t slot = emu::kIdBlock; slot < emu::kSlots; ++slot)
        if (emu::laid_out(slot)) out.push_back({emu::offset(slot), emu::block_words(slot)});
    std::sort(out.begin(), out.end(),
              [](const StoreRange& a, const StoreRange& b) { return a.offset < b.offset; });
    return out;
}

void set_components(std::int64_t n) {
    const Kinds k = kinds(n);
    std::vector<emu::Component> list;
    for (std::int64_t x = 0; x < n; ++x) {
        const bool molecule = x < k.nm, cation = !molecule && x < k.nm + k.nc;
        const std::string id = (molecule ? "M" : cation ? "C" : "A") + std::to_string(x);
        const double size = x % 2 == 0 ? 1.0 : 2.0;
        list.push_back({id.substr(0, 8), molecule ? 0.0 : cation ? size : -size});
    }
    emu::set_components(list);
}

} // namespace tobrix::bench
