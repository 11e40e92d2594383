#include "enrtl/pair_reconcile.h"

#include <array>
#include <cmath>

#include "enrtl/kinds.h"
#include "enrtl/store2.h"
#include "host/choose.h"

namespace tobrix::enrtl {

namespace {

constexpr std::int64_t kQuietMode = 100; // the mode word that silences the asymmetry warnings

// A member of a kind as the loops meet it: component x, its number, and where the members after
// it begin (for the loops over pairs of like ions).
struct Visit {
    std::int64_t x;
    std::int64_t num;
    std::int64_t next;
};

// The loops visit the members of each kind directly, so the work grows with the pairs visited
// and not with N^3. Up to kListCapacity components the members with valid numbers are listed
// once per call on the stack (8 bytes each), numbers converted once. Larger systems, far beyond
// any realistic one, take ScannedMembers: the same visits in the same order, found by scanning
// the charge block, with no memory to hold them.
constexpr std::int64_t kListCapacity = 1024;

class ListedMembers {
  public:
    ListedMembers(host::Block charge, std::int64_t n, const SpeciesCounts& counts) noexcept {
        const host::Block index[kKinds] = {host::block(index_slot(Kind::molecule)),
                                           host::block(index_slot(Kind::cation)),
                                           host::block(index_slot(Kind::anion))};
        std::int64_t start = 0;
        for (int k = 0; k < kKinds; ++k) {
            begin_[k] = end_[k] = start;
            start += counts.of[k];
        }
        for (std::int64_t x = 0; x < n; ++x) {
            const int k = static_cast<int>(kind_of(charge.real(x)));
            const std::int64_t num = member_number(index[k].real(x), counts.of[k]);
            if (num != 0 && end_[k] < begin_[k] + counts.of[k])
                members_[end_[k]++] = {static_cast<std::int32_t>(x),
                                       static_cast<std::int32_t>(num)};
        }
    }

    // Calls f for the members of kind k from list position `from` on, in component order.
    template <class F> void each(Kind k, std::int64_t from, F&& f) const noexcept {
        const int i = static_cast<int>(k);
        for (std::int64_t p = begin_[i] + from; p < end_[i]; ++p)
            f(Visit{members_[p].x, members_[p].num, p - begin_[i] + 1});
    }

  private:
    struct Member {
        std::int32_t x;
        std::int32_t num;
    };
    std::array<Member, kListCapacity> members_;
    std::int64_t begin_[kKinds];
    std::int64_t end_[kKinds];
};

class ScannedMembers {
  public:
    ScannedMembers(host::Block charge, std::int64_t n, const SpeciesCounts& counts) noexcept
        : charge_(charge), index_{host::block(index_slot(Kind::molecule)),
                                  host::block(index_slot(Kind::cation)),
                                  host::block(index_slot(Kind::anion))},
          counts_(counts), n_(n) {}

    // Calls f for the members of kind k from component `from` on, in component order.
    template <class F> void each(Kind k, std::int64_t from, F&& f) const noexcept {
        const int i = static_cast<int>(k);
        for (std::int64_t x = from; x < n_; ++x) {
            if (kind_of(charge_.real(x)) != k) continue;
            const std::int64_t num = member_number(index_[i].real(x), counts_.of[i]);
            if (num != 0) f(Visit{x, num, x + 1});
        }
    }

  private:
    host::Block charge_;
    host::Block index_[kKinds];
    SpeciesCounts counts_;
    std::int64_t n_;
};

struct PairRule {
    double deflt;
    const Site* negative;
    const Site* asymmetry;
};

// The kept-value rule for the pair whose X lies at element ex and Y at ey of block b. who()
// names the components for a warning; substitute() has the last word on the kept value.
template <class Who, class Substitute>
inline void settle(host::Block b, std::int64_t ex, std::int64_t ey, const PairRule& rule,
                   std::int64_t set, Who&& who, Substitute&& substitute) noexcept {
    const host::Word wx = b.word(ex), wy = b.word(ey);
    const double x = host::real_of(wx);
    if (x < 0.0) [[unlikely]]
        issue_warning(*rule.negative, who(), set, x);
    // Read after the gate has had its say; a NaN X is never counted as set.
    const double t = host::tolerance();
    const bool x_set = std::fabs(x - rule.deflt) > t;
    // An unordered difference (a NaN) counts as more than t. No branch depends on whether X is
    // set or the two disagree: from pair to pair that is as good as random, and a mispredicted
    // branch costs more than the rest of the pair.
    const double y = host::real_of(wy);
    const bool disagree =
        host::all_of(x_set, !(std::fabs(y - rule.deflt) <= t), !(std::fabs(x - y) <= t));
    if (disagree && host::mode_word() != kQuietMode) [[unlikely]]
        issue_warning(*rule.asymmetry, who(), set, x);
    host::Word v = host::choose(x_set, wx, wy);
    v = substitute(v);
    b.set_word(ex, v);
    b.set_word(ey, v);
}

// The blocks of one call, their offsets read once.
struct Blocks {
    host::Block pairs;
    host::Block packed;
    host::Block below; // the substitution's per-component block (only read when there is one)
};

class Substitution {
  public:
    Substitution(const DefaultSubstitution* sub, host::Block below) noexcept
        : sub_(sub), below_(below) {}

    // The tests go from the one the loops can predict to the one they cannot: whether the
    // switches are on and which components are involved before whether v matches, which is as
    // good as random from pair to pair. Reading a host word has no effect, so the order of the
    // tests changes nothing in the result.

    // Phase 1, components i and j.
    host::Word pair(host::Word v, std::int64_t i, std::int64_t j) const noexcept {
        if (!active()) return v;
        const std::int64_t designated = host::designated_component();
        if (i + 1 != designated && j + 1 != designated) return v;
        const double marker = host::marker();
        const bool partner_below = (i + 1 == designated && below_.real(j) < marker) ||
                                   (j + 1 == designated && below_.real(i) < marker);
        return partner_below ? substituted(v) : v;
    }

    // Phase 2, molecule m.
    host::Word molecule(host::Word v, std::int64_t m) const noexcept {
        if (!active() || !(below_.real(m) < host::marker())) return v;
        return substituted(v);
    }

  private:
    bool active() const noexcept {
        return sub_ != nullptr &&
               (host::debug_switch(sub_->switches[0]) || host::debug_switch(sub_->switches[1]));
    }

    // The substitute value when v matches, without a branch on v.
    host::Word substituted(host::Word v) const noexcept {
        const double r = host::real_of(v);
        return host::choose((r == sub_->matches[0]) | (r == sub_->matches[1]),
                            host::word_of(sub_->value), v);
    }

    const DefaultSubstitution* sub_;
    host::Block below_;
};

// Phase 1: every pair of components, whatever their kinds.
void component_pairs(const PairRoutine& r, host::Block block, const Substitution& sub,
                     std::int64_t n, std::int64_t s) noexcept {
    const PairRule rule{r.component_default, &r.sites[0], &r.sites[1]};
    const std::int64_t stride = r.component_pairs.stride;
    const std::int64_t first =
        wrap::add(wrap::mul(stride, wrap::mul(wrap::mul(s, n), n)), r.component_pairs.field);
    const std::int64_t column = wrap::mul(stride, n); // from (i, j) to (i, j + 1) for X
    const std::int64_t set = s + 1;
    for (std::int64_t i = 0; i + 1 < n; ++i) {
        std::int64_t ex = wrap::add(first, wrap::mul(stride, wrap::add(wrap::mul(i + 1, n), i)));
        std::int64_t ey = wrap::add(first, wrap::mul(stride, wrap::add(wrap::mul(i, n), i + 1)));
        for (std::int64_t j = i + 1; j < n; ++j) {
            settle(
                block, ex, ey, rule, set,
                [&] {
                    return Subjects{{i, j, 0, 0}, 2};
                },
                [&](host::Word v) { return sub.pair(v, i, j); });
            ex = wrap::add(ex, column);
            ey = wrap::add(ey, stride);
        }
    }
}

// Phases 3 and 4: two ions of kind Like with a common counter-ion, in the region that mode Mode
// of the packed positions addresses. An electrolyte is always named (cation anion). Two like
// ions with the same number would address the diagonal, which is no part of the layout: such a
// pair is skipped.
template <Kind Like, Kind Counter, std::int64_t Mode, class Members>
void like_ion_pairs(host::Block block, const Members& members, const PackedSizes& z,
                    std::int64_t base, std::int64_t set, const PairRule& rule) noexcept {
    members.each(Like, 0, [&](const Visit first) {
        members.each(Like, first.next, [&](const Visit second) {
            if (first.num == second.num) return;
            members.each(Counter, 0, [&](const Visit k) {
                const std::int64_t px = packed_position(Mode, second.num, k.num, first.num, z);
                const std::int64_t py = packed_position(Mode, first.num, k.num, second.num, z);
                settle(
                    block, wrap::add(base, px), wrap::add(base, py), rule, set,
                    [&] {
                        if constexpr (Like == Kind::cation)
                            return Subjects{{first.x, k.x, second.x, k.x}, 4};
                        else
                            return Subjects{{k.x, first.x, k.x, second.x}, 4};
                    },
                    [](host::Word v) { return v; });
            });
        });
    });
}

// Phases 2 to 4 in the packed block, whose data set part begins at element `base`.
template <class Members>
void packed_pairs(const PairRoutine& r, host::Block block, const Substitution& sub,
                  const Members& members, const PackedSizes& z, std::int64_t base,
                  std::int64_t set) noexcept {
    const PairRule molecule_rule{r.packed_default, &r.sites[2], &r.sites[3]};
    const PairRule cation_rule{r.packed_default, &r.sites[4], &r.sites[5]};
    const PairRule anion_rule{r.packed_default, &r.sites[6], &r.sites[7]};

    members.each(Kind::molecule, 0, [&](const Visit m) {
        const auto substitute = [&](host::Word v) { return sub.molecule(v, m.x); };
        members.each(Kind::cation, 0, [&](const Visit c) {
            members.each(Kind::anion, 0, [&](const Visit a) {
                const std::int64_t px = packed_position(3, a.num, c.num, m.num, z);
                const std::int64_t py = packed_position(4, c.num, a.num, m.num, z);
                settle(
                    block, wrap::add(base, px), wrap::add(base, py), molecule_rule, set,
                    [&] {
                        return Subjects{{m.x, c.x, a.x, 0}, 3};
                    },
                    substitute);
            });
        });
    });

    like_ion_pairs<Kind::cation, Kind::anion, 2>(block, members, z, base, set, cation_rule);
    like_ion_pairs<Kind::anion, Kind::cation, 1>(block, members, z, base, set, anion_rule);
}

template <class Members>
void every_data_set(const PairRoutine& r, const Blocks& b, const Members& members, std::int64_t n,
                    std::int64_t sets) noexcept {
    const Substitution sub(r.substitution, b.below);
    for (std::int64_t s = 0; s < sets; ++s) {
        // The sizes are those the host's STORE2 would see: the size cells as they stand.
        const PackedSizes z = read_size_cells();
        component_pairs(r, b.pairs, sub, n, s);
        packed_pairs(r, b.packed, sub, members, z, wrap::mul(s, packed_length(z)), s + 1);
    }
}

} // namespace

void reconcile_pairs(const PairRoutine& r, const std::int64_t* s) noexcept {
    const std::int64_t n = host::component_count();
    const host::Block charge = host::block(13);
    const SpeciesCounts counts = count_species(charge, n);
    write_size_cells(counts);
    const std::int64_t sets = *s;
    if (sets <= 0) return;

    const Blocks blocks{host::block(r.component_pairs.slot), host::block(r.packed_slot),
                        r.substitution ? host::block(r.substitution->slot) : charge};
    if (n <= kListCapacity) {
        const ListedMembers members(charge, n, counts);
        every_data_set(r, blocks, members, n, sets);
    } else {
        const ScannedMembers members(charge, n, counts);
        every_data_set(r, blocks, members, n, sets);
    }
}

} // namespace tobrix::enrtl
