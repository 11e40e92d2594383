/*
 * Lists what differs between two cases. Each side becomes a Store over its blocks, either as given
 * or as the run left them, and Differ compares the two: components, settings, block values, then
 * the pairs and warnings of each routine, then the notes. Elements are matched by component ID and
 * not by word number, because the cases may hold different components or the same ones in another
 * order; locate() translates from one layout to the other. The differences collect in one list, in
 * the order in which the steps find them.
 */
#include "run/diff/case_diff.h"

#include <algorithm>
#include <bit>
#include <map>
#include <unordered_map>

#include "engine/blocks.h"
#include "engine/catalogue.h"
#include "run/number_text.h"
#include "run/report_text.h"

namespace tobrix::run {

namespace {

using namespace engine;

// One side's blocks, as given or as left, with what it takes to name and find their elements.
struct Store {
    Counts counts;
    Names names;
    std::vector<double> charges;
    std::unordered_map<std::string, std::int64_t> index; // component ID -> number from 0
    // The number that stands for "no value" in the given blocks of this side. The two cases may
    // use different ones.
    double marker;
    // store_of() fills one of these two maps and leaves the other empty. They point into the case
    // or its result, which must outlive the Store.
    std::map<std::int64_t, const std::vector<double>*> given;
    std::map<std::int64_t, const std::vector<Value>*> left;

    bool has(std::int64_t slot) const { return given.count(slot) || left.count(slot); }
    // Call has() first: for a slot in neither map, left.at() throws.
    std::int64_t words(std::int64_t slot) const {
        auto g = given.find(slot);
        if (g != given.end()) return static_cast<std::int64_t>(g->second->size());
        return static_cast<std::int64_t>(left.at(slot)->size());
    }
    // Gives both kinds of block the same form. Final blocks already hold optional values, while in
    // given blocks the marker has to be turned into an empty one.
    Value at(std::int64_t slot, std::int64_t e) const {
        auto g = given.find(slot);
        if (g == given.end()) return (*left.at(slot))[static_cast<std::size_t>(e)];
        const double v = (*g->second)[static_cast<std::size_t>(e)];
        // Comparing bits keeps -0.0 apart from a marker of 0.0 and lets a NaN marker match itself,
        // which == would not do.
        if (std::bit_cast<std::uint64_t>(v) == std::bit_cast<std::uint64_t>(marker))
            return std::nullopt;
        return v;
    }
    // What word `e` holds when the case does not give it, in the same form as at(), so that
    // same_value() can compare the two.
    Value start(const BlockInfo& b, std::int64_t e) const {
        const double v = start_value(b, e, marker);
        if (v == marker) return std::nullopt;
        return v;
    }
};

Store store_of(const DiffInput& in, bool after) {
    Store s;
    const Case& c = *in.c;
    s.counts = c.counts;
    s.names = c.names;
    s.marker = c.marker;
    for (const CaseComponent& x : c.components) s.charges.push_back(x.charge);
    for (std::size_t x = 0; x < s.names.ids.size(); ++x)
        s.index[s.names.ids[x]] = static_cast<std::int64_t>(x);
    // Both loops bind references, because the addresses stored must be those of the blocks
    // themselves and not of a loop's copy.
    if (after)
        for (const FinalBlock& b : in.result->blocks) s.left[b.slot] = &b.words;
    else
        for (const auto& [slot, words] : c.blocks) s.given[slot] = &words;
    return s;
}

// Place of component `x` among those of its kind, counted from 1: with cations {2, 5, 7},
// component 5 has rank 2. `x` must be in the list, or the result is one past its size.
std::int64_t rank(const std::vector<std::int64_t>& kind, std::int64_t x) {
    return std::find(kind.begin(), kind.end(), x) - kind.begin() + 1;
}

// The word of `to` that holds the element `e` names in `from`; nullopt when `to` has none (a
// component it lacks or holds with another kind, a data set past its last).
std::optional<std::int64_t> locate(const Store& from, const Store& to, const BlockInfo& b,
                                   const Element& e) {
    // For each side of the element, the numbers its components have in `to`, in the order in which
    // the side names them.
    std::vector<std::vector<std::int64_t>> members;
    for (const Side& side : e.sides) {
        std::vector<std::int64_t> m;
        for (const std::string& id : side) {
            auto t = to.index.find(id);
            auto f = from.index.find(id);
            if (t == to.index.end()) return std::nullopt;
            // `f` is used without a test because `e` was described with the names of `from`. A
            // charge that differs between the cases does not prevent a match as long as the kind
            // stays the same.
            if (component_kind(to.charges[t->second]) != component_kind(from.charges[f->second]))
                return std::nullopt;
            m.push_back(t->second);
        }
        members.push_back(std::move(m));
    }
    const ShapeTraits& t = traits(b.shape);
    // Elements count data sets from 1, the arithmetic below from 0. An element without a data set
    // is placed in the first.
    const std::int64_t s = e.data_set ? *e.data_set - 1 : 0;
    if (t.data_sets && s >= to.counts.s) return std::nullopt;
    // Offset of the word within its element. Coefficient, word and field all count from 1, and the
    // offset stays 0 when none of them is set.
    std::int64_t part = 0;
    if (e.coefficient) part = *e.coefficient - 1;
    if (e.word) part = *e.word - 1;
    if (e.field) part = *e.field - 1;
    std::int64_t position = 0;
    const Counts& c = to.counts;
    const Names& n = to.names;
    switch (t.keyed) {
    case Keyed::Component:
        position = element_position(b, c, {members[0][0]});
        break;
    case Keyed::Pair:
        position = element_position(b, c, {members[0][0], members[1][0]});
        break;
    case Keyed::Triple:
        position = element_position(b, c, {members[0][0], members[1][0], members[2][0]});
        break;
    // A side is either one molecule or a cation followed by an anion, and each combination has its
    // own packing function, which takes ranks within a kind. The sizes are tested first because
    // x[1] and y[1] exist only when both sides are ion pairs. (NA+ CL-) with (K+ CL-) then shares
    // its anion; two pairs that do not are taken to share the cation, so only x[0] is passed for
    // it.
    case Keyed::PackedPair: {
        const auto& x = members[0];
        const auto& y = members[1];
        if (x.size() == 1)
            position = packed_molecule_first(c, rank(n.molecules, x[0]), rank(n.cations, y[0]),
                                             rank(n.anions, y[1]));
        else if (y.size() == 1)
            position = packed_molecule_second(c, rank(n.molecules, y[0]), rank(n.cations, x[0]),
                                              rank(n.anions, x[1]));
        else if (x[1] == y[1])
            position = packed_common_anion(c, rank(n.anions, x[1]), rank(n.cations, x[0]),
                                           rank(n.cations, y[0]));
        else
            position = packed_common_cation(c, rank(n.cations, x[0]), rank(n.anions, x[1]),
                                            rank(n.anions, y[1]));
        break;
    }
    }
    // Data sets lie one after the other. With 40 words to a set, data set 2, position 12 and the
    // fourth coefficient give 1 * 40 + 12 + 3 = 55.
    return s * set_words(b, c) + position + part;
}

// Compares two inputs and gathers the rows in out_. It keeps references to the inputs, and its
// Stores point into them, so both must outlive it.
class Differ {
  public:
    Differ(const DiffInput& a, const DiffInput& b, bool after)
        : a_(a), b_(b), sa_(store_of(a, after)), sb_(store_of(b, after)) {}

    // The order of the calls is the order of the rows. The list is moved out at the end, so run()
    // is meant for one call per object.
    std::vector<Difference> run() {
        components();
        settings();
        values();
        routines();
        notes();
        return std::move(out_);
    }

  private:
    void text_row(const std::string& kind, const std::string& subject, std::optional<std::string> a,
                  std::optional<std::string> b) {
        // An empty `a` or `b` means that this side lacks the subject altogether.
        Difference d;
        d.section = "case";
        d.kind = kind;
        d.subject = subject;
        d.a = std::move(a);
        d.b = std::move(b);
        out_.push_back(std::move(d));
    }

    static std::string component_text(const CaseComponent& x) {
        return "charge " + number_text(x.charge) + " (" + component_kind(x.charge) + ")";
    }

    void components() {
        const auto& ca = a_.c->components;
        const auto& cb = b_.c->components;
        for (const CaseComponent& x : ca) {
            // Looking components up by ID means that the same components in another order give no
            // row.
            auto it = sb_.index.find(x.id);
            if (it == sb_.index.end())
                text_row("component", x.id, component_text(x), std::nullopt);
            else if (std::bit_cast<std::uint64_t>(cb[it->second].charge) !=
                     std::bit_cast<std::uint64_t>(x.charge))
                text_row("component", x.id, component_text(x), component_text(cb[it->second]));
        }
        // Components on both sides were compared above, so this pass adds only those that A lacks.
        for (const CaseComponent& x : cb)
            if (!sa_.index.count(x.id))
                text_row("component", x.id, std::nullopt, component_text(x));
    }

    static std::string gate_text(const GatePolicy& g) {
        if (g.kind == GatePolicy::Kind::Yes) return "yes";
        if (g.kind == GatePolicy::Kind::No) return "no";
        // Any other kind is written as its numbers, such as "3,5".
        std::string s;
        for (std::int64_t n : g.numbers) s += (s.empty() ? "" : ",") + std::to_string(n);
        return s;
    }

    static std::string switches_text(const std::map<std::int64_t, std::int64_t>& m) {
        std::string s;
        for (const auto& [word, v] : m)
            s += (s.empty() ? "" : ", ") + std::to_string(word) + ": " + std::to_string(v);
        return s.empty() ? "none" : s;
    }

    void setting(const std::string& name, const std::string& a, const std::string& b) {
        if (a != b) text_row("setting", name, a, b);
    }

    void settings() {
        // Settings and routine names come from the results even when the blocks are compared as
        // given, so both inputs need a result in either mode.
        const Settings& x = a_.result->settings;
        const Settings& y = b_.result->settings;
        setting("data_sets", std::to_string(x.data_sets), std::to_string(y.data_sets));
        setting("marker", number_text(x.marker), number_text(y.marker));
        setting("tolerance", number_text(x.tolerance), number_text(y.tolerance));
        setting("mode", std::to_string(x.mode), std::to_string(y.mode));
        setting("switches", switches_text(x.switches), switches_text(y.switches));
        setting("designated", x.designated.value_or("none"), y.designated.value_or("none"));
        setting("delimiter", std::string(1, x.delimiter), std::string(1, y.delimiter));
        setting("gate", gate_text(x.gate), gate_text(y.gate));
        std::string ra, rb;
        for (const RoutineResult& r : a_.result->routines) ra += (ra.empty() ? "" : ", ") + r.name;
        for (const RoutineResult& r : b_.result->routines) rb += (rb.empty() ? "" : ", ") + r.name;
        // The lists are compared as joined text, so the same routines in another order also make a
        // row.
        if (ra != rb) text_row("routines", "routines", ra, rb);
    }

    void value_row(const Element& e, std::optional<Value> a, std::optional<Value> b) {
        // The outer optional tells whether the side has the element, the inner one whether the
        // element has a value there. An element that is present but not given is therefore
        // distinct from one that is missing.
        Difference d;
        d.section = "values";
        d.kind = "value";
        d.block = block_label(e);
        d.sides = e.sides;
        d.data_set = e.data_set;
        d.values = true;
        d.a_value = a;
        d.b_value = b;
        out_.push_back(std::move(d));
    }

    // Every element of every block either side lays out: A's in store order, then those only B
    // has. An element one side lacks counts as a difference only where the other gives it a value
    // of its own (not the block's value when not given).
    void values() {
        std::vector<std::int64_t> slots;
        // Taking the slots from the catalogue fixes the order of the rows and allows find_block()
        // to be dereferenced below without a test.
        for (const BlockInfo& b : block_catalogue())
            if (sa_.has(b.slot) || sb_.has(b.slot)) slots.push_back(b.slot);
        for (std::int64_t slot : slots) {
            const BlockInfo& b = *find_block(slot);
            if (sa_.has(slot))
                for (std::int64_t e = 0; e < sa_.words(slot); ++e) {
                    const auto d = describe(b, e, sa_.counts, sa_.names);
                    // A word for which describe() finds no element is passed over.
                    if (!d) continue;
                    const Value va = sa_.at(slot, e);
                    // A block that B lacks and an element that B's block has no place for are
                    // treated alike: `eb` is empty in both cases.
                    const auto eb = sb_.has(slot) ? locate(sa_, sb_, b, d->element) : std::nullopt;
                    if (!eb) {
                        if (!same_value(va, sa_.start(b, e)))
                            value_row(d->element, va, std::nullopt);
                        continue;
                    }
                    const Value vb = sb_.at(slot, *eb);
                    if (!same_value(va, vb)) value_row(d->element, va, vb);
                }
            if (sb_.has(slot))
                for (std::int64_t e = 0; e < sb_.words(slot); ++e) {
                    const auto d = describe(b, e, sb_.counts, sb_.names);
                    if (!d) continue;
                    // An element that A can place was already compared in the first loop and would
                    // otherwise be listed twice.
                    if (sa_.has(slot) && locate(sb_, sa_, b, d->element)) continue;
                    const Value vb = sb_.at(slot, e);
                    if (!same_value(vb, sb_.start(b, e))) value_row(d->element, std::nullopt, vb);
                }
        }
    }

    // A pair or warning by what it is about, whichever direction comes first.
    static std::string about(const std::string& block, const std::vector<Side>& sides,
                             const std::optional<std::int64_t>& data_set) {
        // Sorting the labels gives X with Y and Y with X the same key. The control character
        // between the parts keeps them from running together, as "AB" and "C" would with "A" and
        // "BC".
        std::vector<std::string> labels;
        for (const Side& s : sides) labels.push_back(sides_label({s}));
        std::sort(labels.begin(), labels.end());
        std::string key = block;
        for (const std::string& l : labels) key += "\x1f" + l;
        return key + "\x1f" + (data_set ? std::to_string(*data_set) : "");
    }

    // The kept value and where it came from, in terms of the sides (not of which direction the
    // routine examined first, which follows the order of the components).
    static std::string pair_text(const Pair& p) {
        std::string from;
        if (p.provenance == Provenance::ThisDirection) {
            from = "taken from " + sides_label(p.first.sides);
        } else if (p.provenance == Provenance::OtherDirection) {
            // The other direction has the same sides in reverse. If one case examined X, Y and
            // kept that value, and the other examined Y, X first and kept the opposite one, both
            // texts name X then Y and no difference is shown.
            std::vector<Side> other(p.first.sides.rbegin(), p.first.sides.rend());
            from = "taken from " + sides_label(other);
        } else {
            from = std::string(provenance_label(p.provenance));
        }
        const std::string_view source = kept_source(p);
        return number_text(p.kept) + " (" + from +
               (source.empty() ? "" : "; source: " + std::string(source)) + ")";
    }

    // What is compared once two warnings are matched. The kind is not part of it, because
    // warnings() matches on the kind already.
    static std::string warning_text(const Warning& w) {
        return "message " + std::to_string(w.number) + ", " + number_text(w.value) +
               (w.issued ? "" : ", not issued");
    }

    void routine_row(const std::string& routine, const std::string& kind, const std::string& block,
                     const std::vector<Side>& sides, std::optional<std::int64_t> data_set,
                     std::optional<std::string> a, std::optional<std::string> b) {
        Difference d;
        d.section = routine;
        d.kind = kind;
        d.block = block;
        d.sides = sides;
        d.data_set = data_set;
        d.a = std::move(a);
        d.b = std::move(b);
        out_.push_back(std::move(d));
    }

    void pairs(const RoutineResult& ra, const RoutineResult& rb) {
        std::unordered_map<std::string, std::size_t> in_b;
        for (std::size_t k = 0; k < rb.pairs.size(); ++k) {
            const Pair& p = rb.pairs[k];
            // emplace() leaves an earlier entry alone, so if a key repeats, the first pair is the
            // one found.
            in_b.emplace(about(block_label(p.first), p.first.sides, p.first.data_set), k);
        }
        std::vector<bool> matched(rb.pairs.size());
        for (const Pair& p : ra.pairs) {
            const std::string label = block_label(p.first);
            auto it = in_b.find(about(label, p.first.sides, p.first.data_set));
            if (it == in_b.end()) {
                // A pair that only one side has is worth a row only if the routine did something
                // to it; an unchanged one is dropped here and in the loop over B below.
                if (p.provenance != Provenance::Unchanged)
                    routine_row(ra.name, "pair", label, p.first.sides, p.first.data_set,
                                pair_text(p), std::nullopt);
                continue;
            }
            matched[it->second] = true;
            const Pair& q = rb.pairs[it->second];
            const std::string ta = pair_text(p), tb = pair_text(q);
            // The texts decide, so a row appears exactly when a reader would see two different
            // entries.
            if (ta != tb)
                routine_row(ra.name, "pair", label, p.first.sides, p.first.data_set, ta, tb);
        }
        for (std::size_t k = 0; k < rb.pairs.size(); ++k) {
            const Pair& q = rb.pairs[k];
            if (!matched[k] && q.provenance != Provenance::Unchanged)
                routine_row(rb.name, "pair", block_label(q.first), q.first.sides, q.first.data_set,
                            std::nullopt, pair_text(q));
        }
    }

    void warnings(const RoutineResult& ra, const RoutineResult& rb) {
        // The kind belongs to the key, so two warnings of different kinds about the same pair are
        // never compared with each other.
        auto key = [](const Warning& w) {
            return about(w.block, w.sides, w.data_set) + "\x1f" +
                   std::string(warning_kind_name(w.kind));
        };
        // A key can occur several times, so each holds a queue of B's positions that is used up
        // from the front. With three equal keys in A and two in B, the first two are compared in
        // order and the third is listed as only in A.
        std::unordered_map<std::string, std::vector<std::size_t>> in_b;
        for (std::size_t k = 0; k < rb.warnings.size(); ++k) in_b[key(rb.warnings[k])].push_back(k);
        std::vector<bool> matched(rb.warnings.size());
        for (const Warning& w : ra.warnings) {
            auto it = in_b.find(key(w));
            // The entry stays in the map after its queue has run out, hence the second test.
            if (it == in_b.end() || it->second.empty()) {
                routine_row(ra.name, "warning", w.block, w.sides, w.data_set, warning_text(w),
                            std::nullopt);
                continue;
            }
            const std::size_t k = it->second.front();
            it->second.erase(it->second.begin());
            matched[k] = true;
            const std::string ta = warning_text(w), tb = warning_text(rb.warnings[k]);
            if (ta != tb) routine_row(ra.name, "warning", w.block, w.sides, w.data_set, ta, tb);
        }
        for (std::size_t k = 0; k < rb.warnings.size(); ++k) {
            const Warning& w = rb.warnings[k];
            if (!matched[k])
                routine_row(rb.name, "warning", w.block, w.sides, w.data_set, std::nullopt,
                            warning_text(w));
        }
    }

    // The engine's notes, by routine (or the case), kind and what they are about; a note is its
    // kind and values, not its message, which names where the file typed them.
    void notes() {
        // A note about no element is matched by routine and kind alone.
        auto key = [](const Note& n) {
            std::string k = n.routine + "\x1f" + std::string(note_kind_name(n.kind));
            if (n.element)
                k += "\x1f" + about(block_label(*n.element), n.element->sides, n.element->data_set);
            return k;
        };
        auto text = [](const Note& n) {
            std::string t(note_kind_name(n.kind));
            for (std::size_t k = 0; k < n.values.size(); ++k)
                t += (k ? ", " : ": ") + number_text(n.values[k]);
            return t;
        };
        auto row = [&](const Note& n, std::optional<std::string> a, std::optional<std::string> b) {
            // A note that belongs to no routine goes into the "case" section, next to the
            // components and settings.
            routine_row(n.routine.empty() ? "case" : n.routine, "note",
                        n.element ? block_label(*n.element) : "",
                        n.element ? n.element->sides : std::vector<Side>{},
                        n.element ? n.element->data_set : std::nullopt, std::move(a), std::move(b));
        };
        std::unordered_map<std::string, std::vector<std::size_t>> in_b;
        const auto& nb = b_.result->notes;
        for (std::size_t k = 0; k < nb.size(); ++k) in_b[key(nb[k])].push_back(k);
        std::vector<bool> matched(nb.size());
        for (const Note& n : a_.result->notes) {
            auto it = in_b.find(key(n));
            if (it == in_b.end() || it->second.empty()) {
                row(n, text(n), std::nullopt);
                continue;
            }
            const std::size_t k = it->second.front();
            it->second.erase(it->second.begin());
            matched[k] = true;
            // Notes with equal keys are paired in order, as warnings are, and a matched pair makes
            // a row only if its values differ.
            if (text(n) != text(nb[k])) row(n, text(n), text(nb[k]));
        }
        for (std::size_t k = 0; k < nb.size(); ++k)
            if (!matched[k]) row(nb[k], std::nullopt, text(nb[k]));
    }

    // Routines are matched by name and by how often the name came before.
    void routines() {
        const auto& la = a_.result->routines;
        const auto& lb = b_.result->routines;
        std::map<std::string, std::vector<std::size_t>> in_b;
        for (std::size_t k = 0; k < lb.size(); ++k) in_b[lb[k].name].push_back(k);
        for (const RoutineResult& ra : la) {
            // operator[] creates an empty list for a name B does not have, so the one test below
            // covers both a missing routine and one whose runs are used up. If A ran a routine
            // twice and B once, the first runs are compared and A's second is skipped. Extra runs
            // in B are not visited at all; they show up in the joined routine lists that
            // settings() compares.
            auto& candidates = in_b[ra.name];
            if (candidates.empty()) continue; // the routines row says so
            const RoutineResult& rb = lb[candidates.front()];
            candidates.erase(candidates.begin());
            pairs(ra, rb);
            warnings(ra, rb);
        }
    }

    const DiffInput& a_;
    const DiffInput& b_;
    Store sa_, sb_;
    std::vector<Difference> out_;
};

} // namespace

CaseDiff diff_cases(const DiffInput& a, const DiffInput& b, bool after) {
    CaseDiff d{a.path, b.path, after, {}};
    // The Differ lasts only for this expression, and the rows it returns own their data apart from
    // it.
    d.differences = Differ(a, b, after).run();
    return d;
}

} // namespace tobrix::run
