#include "enrtl/pair_reconcile.h"

#include <array>
#include <cmath>

#include "common/lanes.h"
#include "enrtl/kinds.h"
#include "enrtl/store2.h"
#include "host/branch_free.h"
#include "host/slots.h"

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

// A member as the list holds it.
struct ListedMember {
    std::int32_t x;
    std::int32_t num;
};

// Members of a kind that an innermost loop settles as one run: count members, the first of
// them `first`. The members of a listed kind numbered 1, 2, 3, ... in component order make one
// run, whose member k is list[k]; every other member is a run of its own.
struct MemberRun {
    Visit first;
    std::int64_t count;
    const ListedMember* list; // null for a run of one

    // The component of member k of the run.
    std::int64_t component(std::int64_t k) const noexcept { return list ? list[k].x : first.x; }
};

// The loops visit the members of each kind directly, so the work grows with the pairs visited
// and not with N^3. Up to kListCapacity components the members with valid numbers are listed
// once per call on the stack (8 bytes each), numbers converted once. Larger systems, far beyond
// any realistic one, take ScannedMembers: the same visits in the same order, found by scanning
// the charge block, with no memory to hold them, every member a run of its own. Both give
// each(k, from, f), which calls f for the members of kind k from `from` on (0, or a Visit's
// next) in component order; ListedRuns and ScannedMembers give runs(k, f), which calls f for the
// same members in runs.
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
                list_[end_[k]++] = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(num)};
        }
        for (int k = 0; k < kKinds; ++k) {
            in_order_[k] = true;
            for (std::int64_t p = begin_[k]; p < end_[k]; ++p)
                in_order_[k] = in_order_[k] && list_[p].num == p - begin_[k] + 1;
        }
    }

    template <class F> void each(Kind k, std::int64_t from, F&& f) const noexcept {
        const int i = static_cast<int>(k);
        for (std::int64_t p = begin_[i] + from; p < end_[i]; ++p)
            f(Visit{list_[p].x, list_[p].num, p - begin_[i] + 1});
    }

    // Numbered 1, 2, 3, ... in component order, as a sound host numbers them, the ions of both
    // kinds make one run each, whose pairs lie at fixed strides.
    bool ions_in_order() const noexcept {
        return in_order_[static_cast<int>(Kind::cation)] &&
               in_order_[static_cast<int>(Kind::anion)];
    }

    // All members of kind k as one run (none when the kind has no member).
    std::int64_t count(Kind k) const noexcept {
        return end_[static_cast<int>(k)] - begin_[static_cast<int>(k)];
    }
    MemberRun whole(Kind k) const noexcept {
        const ListedMember& m = list_[begin_[static_cast<int>(k)]];
        return {{m.x, m.num, 1}, count(k), &m};
    }

  private:
    std::array<ListedMember, kListCapacity> list_;
    std::int64_t begin_[kKinds];
    std::int64_t end_[kKinds];
    bool in_order_[kKinds];
};

// The runs of listed members. Strided: the ions are numbered in order, and each kind is one run;
// otherwise every member is a run of its own (the same pairs, warnings and order either way).
// The choice is made once per call and fixed at compile time, so that runs() has a single call
// of f (which the compiler keeps inline) and no loop around the lone run of a sound host, whose
// live values would otherwise cost a fixed amount per run.
template <bool Strided> class ListedRuns {
  public:
    explicit ListedRuns(const ListedMembers& members) noexcept : members_(members) {}

    template <class F> void each(Kind k, std::int64_t from, F&& f) const noexcept {
        members_.each(k, from, f);
    }

    template <class F> void runs(Kind k, F&& f) const noexcept {
        if constexpr (Strided) {
            if (members_.count(k) > 0) f(members_.whole(k));
        } else {
            members_.each(k, 0, [&](const Visit v) { f(MemberRun{v, 1, nullptr}); });
        }
    }

  private:
    const ListedMembers& members_;
};

class ScannedMembers {
  public:
    ScannedMembers(host::Block charge, std::int64_t n, const SpeciesCounts& counts) noexcept
        : charge_(charge), index_{host::block(index_slot(Kind::molecule)),
                                  host::block(index_slot(Kind::cation)),
                                  host::block(index_slot(Kind::anion))},
          counts_(counts), n_(n) {}

    template <class F> void each(Kind k, std::int64_t from, F&& f) const noexcept {
        const int i = static_cast<int>(k);
        for (std::int64_t x = from; x < n_; ++x) {
            if (kind_of(charge_.real(x)) != k) continue;
            const std::int64_t num = member_number(index_[i].real(x), counts_.of[i]);
            if (num != 0) f(Visit{x, num, x + 1});
        }
    }

    template <class F> void runs(Kind k, F&& f) const noexcept {
        each(k, 0, [&](const Visit v) { f(MemberRun{v, 1, nullptr}); });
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

// The kept-value rule, on the examined value x and its counterpart y of one pair (R = double) or
// of W pairs lane by lane (R = Reals<W>): X counts as set when it lies more than t from the
// default (a NaN X never does), and is kept when set, Y otherwise; two set values disagree when
// they lie more than t apart, and an unordered difference (a NaN) counts as more than t. Every
// settle of a pair, one at a time or W at a time, judges it here. No branch depends on the
// outcome: from pair to pair it is as good as random, and a mispredicted branch costs more than
// the rest of the pair.
template <class R> struct Judgement {
    lanes::Mask<R> x_set;
    lanes::Mask<R> disagree;
};

template <class R>
[[gnu::always_inline]] inline void judge(Judgement<R>& j, const R& x, const R& y, const R& deflt,
                                         const R& t) noexcept {
    R x_off, y_off, apart;
    lanes::magnitude(x_off, x - deflt);
    lanes::magnitude(y_off, y - deflt);
    lanes::magnitude(apart, x - y);
    j.x_set = x_off > t;
    // Not within t, a NaN included.
    lanes::Mask<R> y_set = y_off <= t, far_apart = apart <= t;
    lanes::negate(y_set);
    lanes::negate(far_apart);
    lanes::all_of(j.disagree, j.x_set, y_set, far_apart);
}

// Settles the pair whose X lies at element ex and Y at ey of block b, warning as due. who()
// names the components for a warning; substitute() has the last word on the kept value.
template <class Who, class Substitute>
inline void settle(host::Block b, std::int64_t ex, std::int64_t ey, const PairRule& rule,
                   std::int64_t set, Who&& who, Substitute&& substitute) noexcept {
    const host::Word wx = b.word(ex), wy = b.word(ey);
    const double x = host::real_of(wx);
    if (x < 0.0) [[unlikely]]
        issue_warning(*rule.negative, who(), set, x);
    // Read after the gate has had its say.
    Judgement<double> j;
    judge<double>(j, x, host::real_of(wy), rule.deflt, host::tolerance());
    if (j.disagree && host::mode_word() != kQuietMode) [[unlikely]]
        issue_warning(*rule.asymmetry, who(), set, x);
    const host::Word v = substitute(host::choose(j.x_set, wx, wy));
    b.set_word(ex, v);
    b.set_word(ey, v);
}

// Settles the pairs k = 0, 1, ... of a run W at a time, X at ex + k*dx and Y at ey + k*dy, as
// settle() does, while no lane of a group calls for a warning; returns the first k of the group
// in which one does, or of the last, partial group, from where the scalar loop goes on. The W
// pairs of a group never share a word, so the group's 2W words are read before any is written
// as the scalar loop would find them, and only words of the run's pairs are read.
template <int W, class Substitute>
[[gnu::always_inline]] inline std::int64_t
settle_quiet_lanes(host::Block b, std::int64_t ex, std::int64_t dx, std::int64_t ey,
                   std::int64_t dy, std::int64_t count, double deflt, double t,
                   const Substitute& substitute) noexcept {
    using lanes::Reals;
    using lanes::Words;
    Reals<W> d, tol;
    lanes::broadcast<W>(d, deflt);
    lanes::broadcast<W>(tol, t);
    const Reals<W> zero{};
    host::Word* const p = b.data();
    std::int64_t k = 0;
    for (; count - k >= W; k += W) {
        Words<W> wx, wy;
        lanes::gather<W>(wx, p, ex, dx);
        lanes::gather<W>(wy, p, ey, dy);
        const Reals<W> x = (Reals<W>)wx;
        Judgement<Reals<W>> j;
        judge<Reals<W>>(j, x, (Reals<W>)wy, d, tol);
        if (lanes::any<W>((x < zero) | j.disagree)) [[unlikely]]
            break;
        Words<W> kept;
        lanes::select<W>(kept, j.x_set, wx, wy);
        substitute.template lanes<W>(k, kept);
        lanes::scatter<W>(p, ex, dx, kept);
        lanes::scatter<W>(p, ey, dy, kept);
        ex = wrap::add(ex, wrap::mul(W, dx));
        ey = wrap::add(ey, wrap::mul(W, dy));
    }
    return k;
}

// Settles the pairs k = 0, 1, ... of a run, X at ex + k*dx and Y at ey + k*dy, as settle() does,
// until one calls for a warning; returns its k, or count. Nothing in here calls the host back, so
// the tolerance read once holds for the whole run.
template <int W, class Substitute>
inline std::int64_t settle_quiet(host::Block b, std::int64_t ex, std::int64_t dx, std::int64_t ey,
                                 std::int64_t dy, std::int64_t count, double deflt,
                                 const Substitute& substitute) noexcept {
    const double t = host::tolerance();
    std::int64_t k = 0;
    if constexpr (W > 1) {
        if (count >= W) {
            k = settle_quiet_lanes<W>(b, ex, dx, ey, dy, count, deflt, t, substitute);
            ex = wrap::add(ex, wrap::mul(k, dx));
            ey = wrap::add(ey, wrap::mul(k, dy));
        }
    }
    for (; k < count; ++k) {
        const host::Word wx = b.word(ex), wy = b.word(ey);
        const double x = host::real_of(wx);
        Judgement<double> j;
        judge<double>(j, x, host::real_of(wy), deflt, t);
        if ((x < 0.0) | j.disagree) [[unlikely]]
            return k;
        const host::Word v = substitute(k, host::choose(j.x_set, wx, wy));
        b.set_word(ex, v);
        b.set_word(ey, v);
        ex = wrap::add(ex, dx);
        ey = wrap::add(ey, dy);
    }
    return count;
}

// A run of pairs k = 0 .. count-1 of one family: X at element x + k*dx and Y at y + k*dy of the
// block. Every family comes in runs: phase 1 one per component, phases 2 to 4 one per run of
// members of the innermost kind.
struct PairRun {
    std::int64_t x, dx, y, dy, count;
};

// What has the last word on the kept values of a run's pairs: substitute(k, v) on the kept value
// v of pair k, substitute.lanes<W>(k, v) on those of pairs k .. k + W - 1, lane by lane.
template <class Substitute> struct FromPair {
    const Substitute& substitute;
    std::int64_t from;

    host::Word operator()(std::int64_t q, host::Word v) const noexcept {
        return substitute(from + q, v);
    }
    template <int W> void lanes(std::int64_t q, lanes::Words<W>& v) const noexcept {
        substitute.template lanes<W>(from + q, v);
    }
};

struct Unchanged {
    host::Word operator()(std::int64_t, host::Word v) const noexcept { return v; }
    template <int W> void lanes(std::int64_t, lanes::Words<W>&) const noexcept {}
};

// Every pair of a run, settled in order: the quiet ones in a tight loop, W at a time, the others
// through settle(); each of them judged by judge(). who(k) names the components of pair k;
// the substitute (as FromPair describes) has the last word on the kept values.
template <int W, class Who, class Substitute>
void settle_run(host::Block b, const PairRun& run, const PairRule& rule, std::int64_t set,
                Who&& who, const Substitute& substitute) noexcept {
    const std::int64_t ex = run.x, dx = run.dx, ey = run.y, dy = run.dy, count = run.count;
    for (std::int64_t k = 0; k < count; ++k) {
        const std::int64_t quiet =
            settle_quiet<W>(b, wrap::add(ex, wrap::mul(k, dx)), dx, wrap::add(ey, wrap::mul(k, dy)),
                            dy, count - k, rule.deflt, FromPair<Substitute>{substitute, k});
        k += quiet;
        if (k == count) return;
        settle(
            b, wrap::add(ex, wrap::mul(k, dx)), wrap::add(ey, wrap::mul(k, dy)), rule, set,
            [&] { return who(k); }, [&](host::Word v) { return substitute(k, v); });
    }
}

// X and Y of a pair in the packed block, within the data set's part.
struct Positions {
    std::int64_t x, y;
};

// The pairs of the innermost loop of phases 2 to 4 for one run of members of the inner kind:
// member k's pair at the positions at(num), within the data set's part that begins at `base`.
// The members of a run are numbered in order, so their pairs lie at fixed strides.
template <class At> PairRun pair_run(const MemberRun& m, std::int64_t base, At&& at) noexcept {
    // A run of more than one member is a kind numbered 1, 2, 3, ...
    const Positions first = m.count > 1 ? at(1) : at(m.first.num);
    const Positions second = m.count > 1 ? at(2) : first;
    return {wrap::add(base, first.x), wrap::sub(second.x, first.x), wrap::add(base, first.y),
            wrap::sub(second.y, first.y), m.count};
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

    // Phase 1, the pairs (i, j0 + q) of lane q.
    template <int W>
    void pair_lanes(lanes::Words<W>& v, std::int64_t i, std::int64_t j0) const noexcept {
        if (!active()) return;
        const std::int64_t designated = host::designated_component();
        // Designated is a host word, any value: compared, never computed with.
        if (i + 1 != designated && (designated <= j0 || designated > j0 + W)) return;
        for (int q = 0; q < W; ++q) v[q] = pair(v[q], i, j0 + q);
    }

    // Phase 2, molecule m.
    host::Word molecule(host::Word v, std::int64_t m) const noexcept {
        if (!active() || !(below_.real(m) < host::marker())) return v;
        return substituted(v);
    }

    // Phase 2, molecule m, every lane.
    template <int W> void molecule_lanes(lanes::Words<W>& v, std::int64_t m) const noexcept {
        if (!active() || !(below_.real(m) < host::marker())) return;
        lanes::Reals<W> first, second, value;
        lanes::broadcast<W>(first, sub_->matches[0]);
        lanes::broadcast<W>(second, sub_->matches[1]);
        lanes::broadcast<W>(value, sub_->value);
        const lanes::Reals<W> r = (lanes::Reals<W>)v;
        lanes::select<W>(v, (r == first) | (r == second), (lanes::Words<W>)value, v);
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

// Phase 1's substitution for the pairs (i, i + 1 + k) of one run.
struct ComponentSubstitute {
    const Substitution& sub;
    std::int64_t i;

    host::Word operator()(std::int64_t k, host::Word v) const noexcept {
        return sub.pair(v, i, i + 1 + k);
    }
    template <int W> void lanes(std::int64_t k, lanes::Words<W>& v) const noexcept {
        sub.pair_lanes<W>(v, i, i + 1 + k);
    }
};

// Phase 2's substitution for the pairs of molecule m.
struct MoleculeSubstitute {
    const Substitution& sub;
    std::int64_t m;

    host::Word operator()(std::int64_t, host::Word v) const noexcept { return sub.molecule(v, m); }
    template <int W> void lanes(std::int64_t, lanes::Words<W>& v) const noexcept {
        sub.molecule_lanes<W>(v, m);
    }
};

// Phase 1: every pair of components, whatever their kinds.
template <int W>
void component_pairs(const PairRoutine& r, host::Block block, const Substitution& sub,
                     std::int64_t n, std::int64_t s) noexcept {
    const PairRule rule{r.component_default, &r.sites[0], &r.sites[1]};
    const std::int64_t stride = r.component_pairs.stride;
    const std::int64_t first =
        wrap::add(wrap::mul(stride, wrap::mul(wrap::mul(s, n), n)), r.component_pairs.field);
    const std::int64_t column = wrap::mul(stride, n); // from (i, j) to (i, j + 1) for X
    const std::int64_t set = s + 1;
    for (std::int64_t i = 0; i + 1 < n; ++i) {
        const std::int64_t ex =
            wrap::add(first, wrap::mul(stride, wrap::add(wrap::mul(i + 1, n), i)));
        const std::int64_t ey =
            wrap::add(first, wrap::mul(stride, wrap::add(wrap::mul(i, n), i + 1)));
        settle_run<W>(
            block, PairRun{ex, column, ey, stride, n - i - 1}, rule, set,
            [&](std::int64_t k) {
                return Subjects{{i, i + 1 + k, 0, 0}, 2};
            },
            ComponentSubstitute{sub, i});
    }
}

// Phases 3 and 4: two ions of kind Like with a common counter-ion, in the region that mode Mode
// of the packed positions addresses. An electrolyte is always named (cation anion). Two like
// ions with the same number would address the diagonal, which is no part of the layout: such a
// pair is skipped.
template <int W, Kind Like, Kind Counter, std::int64_t Mode, class Members>
void like_ion_pairs(host::Block block, const Members& members, const PackedSizes& z,
                    std::int64_t base, std::int64_t set, const PairRule& rule) noexcept {
    members.each(Like, 0, [&](const Visit first) {
        members.each(Like, first.next, [&](const Visit second) {
            if (first.num == second.num) return;
            const auto at = [&](std::int64_t k) {
                return Positions{packed_position(Mode, second.num, k, first.num, z),
                                 packed_position(Mode, first.num, k, second.num, z)};
            };
            members.runs(Counter, [&](const MemberRun& counter) {
                const auto who = [&](std::int64_t k) {
                    const std::int64_t x = counter.component(k);
                    if constexpr (Like == Kind::cation)
                        return Subjects{{first.x, x, second.x, x}, 4};
                    else
                        return Subjects{{x, first.x, x, second.x}, 4};
                };
                settle_run<W>(block, pair_run(counter, base, at), rule, set, who, Unchanged{});
            });
        });
    });
}

// Phase 2 for molecule m: the pairs of every cation of run c with the anions of run a, cation by
// cation, anion by anion. A pair's positions are affine in the two numbers, so where the anion
// runs of consecutive cations join end to end (every anion numbered in order, as a sound host
// numbers them) all of them are one run of c.count * a.count pairs.
template <int W>
[[gnu::always_inline]] inline void
molecule_electrolyte_pairs(host::Block block, const Visit m, const MemberRun& c, const MemberRun& a,
                           const PackedSizes& z, std::int64_t base, std::int64_t set,
                           const PairRule& rule, const MoleculeSubstitute& substitute) noexcept {
    // Member j of a run of more than one member is numbered j + 1.
    const auto cation_num = [&](std::int64_t j) { return c.count > 1 ? j + 1 : c.first.num; };
    const auto anions_of = [&](std::int64_t j) {
        const std::int64_t num = cation_num(j);
        return pair_run(a, base, [&](std::int64_t an) {
            return Positions{packed_position(3, an, num, m.num, z),
                             packed_position(4, num, an, m.num, z)};
        });
    };
    const PairRun first = anions_of(0);
    // Joined: one run of all of them; else one run per cation.
    PairRun joined = first;
    bool one_run = c.count == 1;
    if (c.count > 1) {
        const PairRun next = anions_of(1);
        const std::int64_t sx = wrap::sub(next.x, first.x), sy = wrap::sub(next.y, first.y);
        one_run = a.count == 1 ||
                  (sx == wrap::mul(a.count, first.dx) && sy == wrap::mul(a.count, first.dy));
        joined = {first.x, a.count == 1 ? sx : first.dx, first.y, a.count == 1 ? sy : first.dy,
                  wrap::mul(c.count, a.count)};
    }
    const std::int64_t runs = one_run ? 1 : c.count;
    for (std::int64_t j = 0; j < runs; ++j) {
        const auto who = [&](std::int64_t k) {
            return Subjects{{m.x, c.component(j + k / a.count), a.component(k % a.count), 0}, 3};
        };
        settle_run<W>(block,
                      one_run  ? joined
                      : j == 0 ? first
                               : anions_of(j),
                      rule, set, who, substitute);
    }
}

// Phases 2 to 4 in the packed block, whose data set part begins at element `base`.
template <int W, class Members>
void packed_pairs(const PairRoutine& r, host::Block block, const Substitution& sub,
                  const Members& members, const PackedSizes& z, std::int64_t base,
                  std::int64_t set) noexcept {
    const PairRule molecule_rule{r.packed_default, &r.sites[2], &r.sites[3]};
    const PairRule cation_rule{r.packed_default, &r.sites[4], &r.sites[5]};
    const PairRule anion_rule{r.packed_default, &r.sites[6], &r.sites[7]};

    members.each(Kind::molecule, 0, [&](const Visit m) {
        const MoleculeSubstitute substitute{sub, m.x};
        members.runs(Kind::cation, [&](const MemberRun& c) {
            members.runs(Kind::anion, [&](const MemberRun& a) {
                molecule_electrolyte_pairs<W>(block, m, c, a, z, base, set, molecule_rule,
                                              substitute);
            });
        });
    });

    like_ion_pairs<W, Kind::cation, Kind::anion, 2>(block, members, z, base, set, cation_rule);
    like_ion_pairs<W, Kind::anion, Kind::cation, 1>(block, members, z, base, set, anion_rule);
}

// Members by value: a small view, whose fields then stay in registers across the host stores.
// Flattened: every loop of a call in one function, as the compiler would not inline them all.
template <int W, class Members>
[[gnu::flatten]] void every_data_set(const PairRoutine& r, const Blocks& b, const Members members,
                                     std::int64_t n, std::int64_t sets) noexcept {
    const Substitution sub(r.substitution, b.below);
    for (std::int64_t s = 0; s < sets; ++s) {
        // The sizes are those the host's STORE2 would see: the size cells as they stand.
        const PackedSizes z = read_size_cells();
        component_pairs<W>(r, b.pairs, sub, n, s);
        packed_pairs<W>(r, b.packed, sub, members, z, wrap::mul(s, packed_length(z)), s + 1);
    }
}

// Up to this many components no run holds four pairs, and the scalar loops alone cost less than
// the vector loops' set-up.
constexpr std::int64_t kScalarOnly = 4;

// every_data_set on the vector path that vector_isa selected, chosen once per call.
template <class Members>
void every_data_set_on_lanes(const PairRoutine& r, const Blocks& b, const Members members,
                             std::int64_t n, std::int64_t sets) noexcept {
    if (n <= kScalarOnly) {
        every_data_set<1>(r, b, members, n, sets);
        return;
    }
    lanes::with_lanes([&]<int W>() noexcept { every_data_set<W>(r, b, members, n, sets); });
}

} // namespace

void reconcile_pairs(const PairRoutine& r, const std::int64_t* s) noexcept {
    const std::int64_t n = host::component_count();
    const host::Block charge = host::block(host::slot::charge);
    const SpeciesCounts counts = count_species(charge, n);
    write_size_cells(counts);
    const std::int64_t sets = *s;
    if (sets <= 0) return;

    const Blocks blocks{host::block(r.component_pairs.slot), host::block(r.packed_slot),
                        r.substitution ? host::block(r.substitution->slot) : charge};
    if (n <= kListCapacity) {
        const ListedMembers members(charge, n, counts);
        if (members.ions_in_order())
            every_data_set_on_lanes(r, blocks, ListedRuns<true>(members), n, sets);
        else
            every_data_set_on_lanes(r, blocks, ListedRuns<false>(members), n, sets);
    } else {
        // Compiled once, on the SSE2 path that every CPU takes: no realistic system gets here.
        const ScannedMembers members(charge, n, counts);
        every_data_set<2>(r, blocks, members, n, sets);
    }
}

} // namespace tobrix::enrtl
