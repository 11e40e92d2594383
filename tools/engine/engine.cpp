/*
 * Runs a case's routines on the emulated host, compares the host state before and after each call,
 * and infers where the values found afterwards came from. run_case looks up the functions and
 * hands them to run_pass, which lays out the host and calls run_one per routine; run_one turns
 * gate answers, printed lines and snapshot differences into a RoutineResult. match_warnings then
 * ties warnings to pairs by their printed text, before the typing, notes and coverage are added.
 * The emulator's state is shared by all these steps and carries over from routine to routine
 * within a pass. The final blocks and size cells are read from it at the end, so the pass under
 * the real gate has to run last.
 */
#include "engine/engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <set>

#include "engine/findings.h"
#include "engine/host_layout.h"
#include "engine/warning_items.h"
#include "tobrix_emu/emulator.h"

namespace tobrix::engine {

// Slots from host_blocks go straight into emulator calls, so the engine's pseudo-slot must be the
// same number as the emulator's.
static_assert(kIdBlockSlot == emu::kIdBlock);

namespace {

// Store words are 64-bit integers; this reinterprets the bits as a double and converts nothing.
double real_of(std::int64_t w) {
    return std::bit_cast<double>(w);
}

// Compares bits, not numbers: a NaN equals a NaN with the same bits, and 0.0 differs from -0.0.
// Provenance rests on this, since a copied value keeps its bits.
bool same(double a, double b) {
    return std::bit_cast<std::int64_t>(a) == std::bit_cast<std::int64_t>(b);
}

Value value_of(double v, double marker) {
    return same(v, marker) ? Value{} : Value{v};
}

// Covers the store words from offset up to, but not including, offset + words.
struct Region {
    std::int64_t slot, offset, words;
};

// Every block laid out, by offset, to name the store words that change.
class StoreMap {
  public:
    // Offsets and lengths are asked of the emulator, so run_pass builds the map after lay_out. The
    // sort is what lets find use a binary search.
    explicit StoreMap(const Case& c) {
        for (const HostBlock& h : host_blocks()) add(h.slot);
        for (const auto& [slot, words] : c.blocks) add(slot);
        std::sort(regions_.begin(), regions_.end(),
                  [](const Region& a, const Region& b) { return a.offset < b.offset; });
    }

    const Region* find(std::int64_t index) const {
        // Finds the first region that starts past the index, then steps back one. With regions of
        // 5 words at 10 and at 20, index 12 lands on the first, while 17 steps back to it too but
        // fails the length check and gives nullptr.
        auto it = std::upper_bound(regions_.begin(), regions_.end(), index,
                                   [](std::int64_t i, const Region& r) { return i < r.offset; });
        // The index lies before the first region, or there are no regions; stepping back from
        // begin() would be invalid.
        if (it == regions_.begin()) return nullptr;
        --it;
        return index < it->offset + it->words ? &*it : nullptr;
    }

    StoreLocation where(const void* address) const {
        StoreLocation l;
        l.store_word = emu::store_index(address);
        // A negative store word means the address has no place in the store; slot and element then
        // keep their defaults, as they do for a word outside the mapped blocks.
        const Region* r = l.store_word < 0 ? nullptr : find(l.store_word);
        if (r) {
            l.slot = r->slot;
            l.element = l.store_word - r->offset;
        }
        return l;
    }

  private:
    void add(std::int64_t slot) {
        regions_.push_back({slot, emu::offset(slot), emu::block_words(slot)});
    }
    std::vector<Region> regions_;
};

// What the routine being run is, for the provenance of values that none of the old values gave.
struct Context {
    const RoutineInfo* routine;
    const Case* c;
    // The routine's substitution, when it has one, one of its switches is on and it covers `slot`.
    const Substitution* substitution(std::int64_t slot) const {
        const Substitution* sub = routine->substitution;
        if (!sub || std::find(sub->slots.begin(), sub->slots.end(), slot) == sub->slots.end())
            return nullptr;
        for (std::int64_t w : sub->switches) {
            // A switch the case does not list counts as off, and one switch that is on is enough.
            const auto it = c->switches.find(w);
            if (it != c->switches.end() && it->second != 0) return sub;
        }
        return nullptr;
    }
};

// Explains a value that matched none of the old ones. The substitution is tested first because its
// value is known exactly; a zero in an Estimate block counts as the default, not as an estimate.
Provenance filled(const BlockInfo& b, double after, const Context& ctx) {
    const Substitution* sub = ctx.substitution(b.slot);
    if (sub && same(after, sub->value)) return Provenance::Substitution;
    if (b.fill == Fill::Estimate && after != 0.0) return Provenance::Estimate;
    if (b.fill == Fill::PerComponent) return Provenance::PerComponent;
    return Provenance::Default;
}

// Names one changed word and, for a parameter, says where its new value came from. The before
// snapshot must date from just before the routine ran, because the new value is compared with the
// old values of related elements.
Change describe_change(const emu::Change& ch, const Context& ctx, const StoreMap& map,
                       const emu::Snapshot& before) {
    const Case& c = *ctx.c;
    Change w;
    w.area = ch.area;
    w.index = ch.index;
    w.item = "word " + std::to_string(ch.index);
    w.before_word = ch.before;
    w.after_word = ch.after;
    w.real = false;
    // These six words map to names 0 to 5, so word 64 takes kSizeCellNames[2].
    if (ch.area == "WUXA_PPSCLR" && ch.index >= 62 && ch.index <= 67) {
        w.item = "size cell " + std::string(kSizeCellNames[ch.index - 62]);
    } else if (ch.area == "HOLVEN_MSDIEL" || ch.area == "HOLVEN_FRENE") {
        w.real = true;
    } else if (ch.area == "KEL_PLEX") {
        w.real = true;
        const Region* r = map.find(ch.index);
        if (r) {
            const std::int64_t e = ch.index - r->offset;
            w.item = (r->slot == emu::kIdBlock ? std::string("component-ID block")
                                               : "slot " + std::to_string(r->slot)) +
                     " element " + std::to_string(e);
            const BlockInfo* b = find_block(r->slot);
            // An element gets a name when its block is in the catalogue and the case gives it;
            // other words keep the plain slot and element text.
            const auto d =
                b && c.blocks.count(r->slot) ? describe(*b, e, c.counts, c.names) : std::nullopt;
            if (d) {
                w.element = d->element;
                w.item.clear();
                const double now = real_of(ch.after);
                // Takes an element number within the block, not a store index, hence the region's
                // offset.
                auto was = [&](std::int64_t x) { return real_of(before.store[r->offset + x]); };
                // The first match wins: the other direction, then the other permutations, then
                // filled. If (i, j) held the marker, (j, i) held 0.3 and (i, j) now holds 0.3, the
                // result is OtherDirection. It reports equal bits, so a default that happens to
                // equal the partner's old value is reported the same way.
                if (d->partner >= 0 && same(now, was(d->partner)))
                    w.provenance = Provenance::OtherDirection;
                else if (std::any_of(d->permutations.begin(), d->permutations.end(),
                                     [&](std::int64_t x) { return same(now, was(x)); }))
                    w.provenance = Provenance::OtherPermutation;
                else
                    w.provenance = filled(*b, now, ctx);
            }
        }
    }
    if (w.real) {
        // Only the store holds parameters; the sibling library's constants are never "missing".
        const bool store = w.area == "KEL_PLEX";
        w.before_value = store ? value_of(real_of(ch.before), c.marker) : real_of(ch.before);
        w.after_value = store ? value_of(real_of(ch.after), c.marker) : real_of(ch.after);
    }
    return w;
}

// Appends to out and first_given in step: entry k of one belongs to entry k of the other, and
// match_warnings relies on that.
void collect_pairs(const BlockInfo& b, const Context& ctx, std::int64_t offset,
                   const emu::Snapshot& before, const emu::Snapshot& after, std::vector<Pair>& out,
                   std::vector<double>& first_given) {
    const Case& c = *ctx.c;
    const std::int64_t words = block_words(b, c.counts);
    const ShapeTraits& t = traits(b.shape);
    for (std::int64_t e = 0; e < words; ++e) {
        // With 8 words per element and paired word 2, words 2, 10, 18 and so on pass; a paired
        // word of -1 lets them all through.
        if (t.paired_word >= 0 && e % t.words != t.paired_word) continue;
        auto d = describe(b, e, c.counts, c.names);
        if (!d || !d->examined || d->partner < 0) continue;
        const double x0 = real_of(before.store[offset + e]);
        const double y0 = real_of(before.store[offset + d->partner]);
        const double x1 = real_of(after.store[offset + e]);
        const double y1 = real_of(after.store[offset + d->partner]);
        // Both tests look at the values from before the run, since the routine may have filled the
        // gaps by now.
        const bool mx = not_given(b, e, x0, c.marker, c.tolerance);
        const bool my = not_given(b, d->partner, y0, c.marker, c.tolerance);
        // Near-value blocks compare within the tolerance, limit included: at 0.01, 0.300 and 0.305
        // count as equal. The negated test also makes a NaN difference count as equal.
        const bool equal =
            b.missing == Missing::NearValue ? !(std::fabs(x0 - y0) > c.tolerance) : x0 == y0;
        Provenance why;
        // The order matters, as later cases rely on earlier ones having failed. Disagreeing
        // results come first, then a value found on neither side. From there x1 equals x0 or y0,
        // so the rest only tells which. For example, 0.3 and 0.2 that both end as 0.2 give
        // OtherDirection for the first and ThisDirection for the second.
        if (!same(x1, y1))
            why = Provenance::DirectionsDiffer;
        else if (!same(x1, x0) && !same(x1, y0))
            why = filled(b, x1, ctx);
        else if (mx && my && same(x1, x0) && same(y1, y0))
            why = Provenance::Unchanged;
        else if (!mx && !my && equal)
            why = Provenance::BothEqual;
        else if (same(x1, x0))
            why = Provenance::ThisDirection;
        else
            why = Provenance::OtherDirection;
        Pair p{std::move(d->element),
               d->partner,
               {value_of(x0, c.marker), value_of(y0, c.marker)},
               {value_of(x1, c.marker), value_of(y1, c.marker)},
               value_of(x1, c.marker),
               why,
               {},
               Typing::Neither};
        out.push_back(std::move(p));
        // The raw number is kept because given[0] turns the marker into nullopt, while
        // match_warnings needs the sign of what was stored.
        first_given.push_back(x0);
    }
}

// Ties each warning to the pair it is about: same block, same sides, and the condition the
// message states (a negative first value; the printed data set). Warnings come in data-set order,
// so the earliest data set not yet used, at or after the previous warning's, is the one. Each
// pair's candidates are kept in data-set order with a cursor per kind: the data-set floor only
// rises and a used pair stays used, so what a cursor passes is never a candidate again, and the
// whole matching is linear in pairs and warnings (bar the sort).
void match_warnings(const RoutineInfo& r, RoutineResult& rr, const std::vector<double>& first_given,
                    const std::vector<std::vector<std::string>>& rendered) {
    struct Candidates {
        std::vector<std::size_t> pairs; // by data set, then visiting order
        std::size_t cursor[2] = {0, 0}; // per kind: every pair before it is spent
    };
    // A pair without a data set counts as 0, which is below the starting floor of 1, so it is
    // never chosen.
    const auto ds_of = [&](std::size_t idx) { return rr.pairs[idx].first.data_set.value_or(0); };
    std::map<std::pair<std::int64_t, std::vector<Side>>, Candidates> by_pair;
    for (std::size_t k = 0; k < rr.pairs.size(); ++k)
        by_pair[{rr.pairs[k].first.slot, rr.pairs[k].first.sides}].pairs.push_back(k);
    for (auto& [key, c] : by_pair)
        std::stable_sort(c.pairs.begin(), c.pairs.end(),
                         [&](std::size_t a, std::size_t b) { return ds_of(a) < ds_of(b); });
    // Two flags per pair let it take one warning of each kind: pair 3 uses entry 6 for Negative
    // and 7 for Asymmetric.
    std::vector<char> used(2 * rr.pairs.size(), 0); // [pair][kind]
    std::int64_t floor = 1;
    for (std::size_t k = 0; k < rr.warnings.size(); ++k) {
        Warning& w = rr.warnings[k];
        const WarningSite* site = warning_site(r, w.number);
        if (!site) continue;
        // The sides are read from the untrimmed lines by template number; without lines they stay
        // empty.
        w.sides = k < rendered.size() ? warning_sides(site->template_number, rendered[k])
                                      : std::vector<Side>{};
        const auto printed_set = k < rendered.size() ? warning_data_set(rendered[k]) : std::nullopt;
        // Set even if no pair is found below, so the report still shows the printed data set.
        if (w.kind == WarningKind::Asymmetric) w.data_set = printed_set;
        const auto it = by_pair.find({site->slot, w.sides});
        if (it == by_pair.end()) continue;
        Candidates& c = it->second;
        const std::size_t kind = w.kind == WarningKind::Negative ? 0 : 1;
        // A pair is ruled out when its data set is behind the floor, when it already has a warning
        // of this kind, or, for a negative-value warning, when its first value is not below 0.
        const auto spent = [&](std::size_t idx) {
            return ds_of(idx) < floor || used[2 * idx + kind] ||
                   (w.kind == WarningKind::Negative && !(first_given[idx] < 0));
        };
        std::optional<std::size_t> best;
        if (w.kind == WarningKind::Asymmetric && printed_set) {
            // The printed data set names the pair: the first unused one of that data set.
            auto at =
                std::lower_bound(c.pairs.begin(), c.pairs.end(), *printed_set,
                                 [&](std::size_t idx, std::int64_t ds) { return ds_of(idx) < ds; });
            for (; at != c.pairs.end() && ds_of(*at) == *printed_set; ++at)
                if (!spent(*at)) {
                    best = *at;
                    break;
                }
        } else {
            std::size_t& cursor = c.cursor[kind];
            while (cursor < c.pairs.size() && spent(c.pairs[cursor])) ++cursor;
            if (cursor < c.pairs.size()) best = c.pairs[cursor];
        }
        // With no match the warning keeps its sides, and the floor stays where it was for the next
        // one.
        if (!best) continue;
        used[2 * *best + kind] = 1;
        w.pair = *best;
        w.data_set = rr.pairs[*best].first.data_set;
        w.value = rr.pairs[*best].given[0];
        // The data set is present here: a chosen pair passed the floor test, which a missing one,
        // counted as 0, fails.
        floor = *w.data_set;
    }
}

std::string trimmed(const std::string& line) {
    // For a line of spaces the search returns npos, and npos + 1 wraps to 0, so the result is
    // empty.
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

// One routine on the laid-out host. `rendered` receives the untrimmed lines of every warning the
// gate let through, in order.
RoutineResult run_one(const RoutineInfo& r, ModelRoutine fn, const Case& c, const StoreMap& map,
                      const std::vector<GateAnswer>& answers,
                      std::vector<std::vector<std::string>>& rendered,
                      std::vector<double>& first_given) {
    RoutineResult rr;
    rr.name = std::string(r.name);
    const Context ctx{&r, &c};
    // These logs run on across the routines of a pass; the sizes taken here mark where this
    // routine's entries begin.
    const std::size_t a0 = answers.size(), p0 = emu::printed().size(),
                      g0 = emu::gm05_calls().size();
    const emu::Snapshot before = emu::snapshot();
    const std::int64_t sets = c.counts.s;
    fn(&sets);
    const emu::Snapshot after = emu::snapshot();

    // Advances for issued warnings alone, as refused ones print nothing. With answers yes, no, yes
    // and two printed messages, the first and third warnings get the lines and the second gets
    // none.
    std::size_t printed = p0;
    for (std::size_t k = a0; k < answers.size(); ++k) {
        Warning w;
        w.routine = rr.name;
        w.identifier = answers[k].identifier;
        w.number = answers[k].number;
        w.message_class = answers[k].cls;
        w.issued = answers[k].yes;
        w.kind = w.number % 2 ? WarningKind::Negative : WarningKind::Asymmetric;
        if (const WarningSite* site = warning_site(r, w.number)) {
            w.template_id = "T" + std::to_string(site->template_number);
            w.block = site_block_name(*site);
        }
        std::vector<std::string> raw;
        if (w.issued && printed < emu::printed().size()) {
            raw = emu::printed()[printed++].lines;
            for (const std::string& line : raw) w.lines.push_back(trimmed(line));
        }
        // Pushed even when empty, so that rendered[k] stays the text of warnings[k].
        rendered.push_back(std::move(raw));
        rr.warnings.push_back(std::move(w));
    }
    for (const emu::Change& ch : emu::diff(before, after)) {
        if (ch.area == "KEL_ERROUT") continue; // the message buffer: shown as the warnings
        rr.changes.push_back(describe_change(ch, ctx, map, before));
        // Counts store words only; changes in other areas are listed but not counted.
        if (ch.area == "KEL_PLEX") ++rr.summary.values_changed;
    }
    for (std::int64_t slot : r.writes) {
        // Every slot in a routine's writes must have a row in the block catalogue, since the
        // lookup is dereferenced at once.
        const BlockInfo& b = *find_block(slot);
        if (keyed_by_pairs(b.shape))
            collect_pairs(b, ctx, emu::offset(slot), before, after, rr.pairs, first_given);
    }
    const auto& calls = emu::gm05_calls();
    for (std::size_t k = g0; k < calls.size(); ++k)
        rr.sibling_calls.push_back(
            {"QANDU_GM05BB", calls[k].mode, calls[k].n_address == emu::component_count_cell(),
             map.where(calls[k].charge), map.where(calls[k].three), map.where(calls[k].one)});
    for (const Pair& p : rr.pairs)
        if (p.provenance == Provenance::Unchanged) ++rr.summary.pairs_unchanged;
    rr.summary.pairs_visited = static_cast<std::int64_t>(rr.pairs.size());
    // The conditional yields a reference to one of the two counters, and the increment applies to
    // that one.
    for (const Warning& w : rr.warnings)
        ++(w.issued ? rr.summary.warnings_issued : rr.summary.warnings_not_issued);
    return rr;
}

// The outer vectors run parallel to the case's routines; a skipped routine has an entry in all
// three, so an index means the same routine everywhere.
struct Pass {
    std::vector<RoutineResult> routines;
    std::vector<std::vector<std::vector<std::string>>> rendered; // per routine, per warning
    std::vector<std::vector<double>> first_given;                // per routine, per pair
};

Pass run_pass(const Case& c, const std::vector<ModelRoutine>& fns, const GatePolicy& gate,
              const std::function<void()>& before_routine) {
    std::vector<GateAnswer> answers;
    lay_out(c, gate, answers);
    // The gate reads `answers`: released however the pass ends.
    const struct GateRelease {
        // Declared after answers and so destroyed before it: the gate lets go while the vector
        // still exists, also when before_routine throws.
        ~GateRelease() { release_gate(); }
    } release;
    const StoreMap map(c);
    Pass pass;
    // The host is not laid out again between routines, so each one works on what the one before it
    // left, and the order in the case matters.
    for (std::size_t k = 0; k < c.routines.size(); ++k) {
        if (before_routine) before_routine();
        pass.rendered.emplace_back();
        pass.first_given.emplace_back();
        // Reached only with skip_missing on; otherwise run_case has already thrown.
        if (!fns[k]) {
            RoutineResult skipped;
            skipped.name = std::string(c.routines[k]->name);
            skipped.skipped = true;
            pass.routines.push_back(std::move(skipped));
            continue;
        }
        pass.routines.push_back(run_one(*c.routines[k], fns[k], c, map, answers,
                                        pass.rendered.back(), pass.first_given.back()));
    }
    return pass;
}

void add(Summary& to, const Summary& s) {
    to.pairs_visited += s.pairs_visited;
    to.pairs_unchanged += s.pairs_unchanged;
    to.values_changed += s.values_changed;
    to.warnings_issued += s.warnings_issued;
    to.warnings_not_issued += s.warnings_not_issued;
}

} // namespace

std::string_view tool_version() {
    return TOBRIX_ENGINE_VERSION;
}

Result run_case(const Case& c, const Library& library, const RunOptions& options) {
    // All routines are looked up before the host is touched, so a missing one fails the run before
    // any has executed.
    std::vector<ModelRoutine> fns;
    for (const RoutineInfo* r : c.routines) {
        fns.push_back(library.find(std::string(r->name)));
        if (!fns.back() && !options.skip_missing)
            throw LoadFailure(library.missing_reason(std::string(r->name)));
    }
    const GatePolicy gate = options.gate.value_or(c.gate);

    // The lines of a warning the gate refuses are never printed, yet they are the only record of
    // the pair it is about. Issuing a warning changes nothing else, so a first pass with a gate
    // that says yes to all gives every warning's lines, in the same order.
    std::vector<std::vector<std::vector<std::string>>> rendered;
    const bool any_warnings =
        std::any_of(c.routines.begin(), c.routines.end(),
                    [](const RoutineInfo* r) { return !r->warnings.empty(); });
    // Not needed when the real gate says yes to all or no routine can warn. When it does run,
    // before_routine is called for this pass as well, so twice per routine in total.
    if (gate.kind != GatePolicy::Kind::Yes && any_warnings)
        rendered = run_pass(c, fns, GatePolicy{}, options.before_routine).rendered;

    // Lays out the host afresh, which drops everything the first pass changed.
    Pass pass = run_pass(c, fns, gate, options.before_routine);
    if (rendered.empty()) rendered = pass.rendered;

    Result result;
    result.source = c.source;
    result.title = c.title;
    result.description = c.description;
    result.library = library.path();
    result.components = c.components;
    // The designated component counts from 1: 2 picks ids[1], and 0 or less means there is none.
    result.settings = {c.counts.s,
                       c.marker,
                       c.tolerance,
                       c.mode,
                       c.switches,
                       c.designated > 0 ? std::optional<std::string>(c.names.ids[c.designated - 1])
                                        : std::nullopt,
                       c.delimiter,
                       gate};
    add_case_notes(c, result.notes);
    for (std::size_t k = 0; k < pass.routines.size(); ++k) {
        RoutineResult& rr = pass.routines[k];
        match_warnings(*c.routines[k], rr, pass.first_given[k], rendered[k]);
        if (!rr.skipped) {
            add_typing(c, rr);
            // Marks where this routine's notes begin, so the run number goes on those and not on
            // the case's notes or an earlier routine's.
            const std::size_t first = result.notes.size();
            add_routine_notes(*c.routines[k], c, rr, result.notes);
            for (std::size_t n = first; n < result.notes.size(); ++n) result.notes[n].run = k;
            rr.coverage = coverage_of(c, rr);
        }
        // Must come before the move below, which hands rr over to the result.
        add(result.summary, rr.summary);
        result.routines.push_back(std::move(rr));
    }
    // The case supplies just the slots and lengths here; the values come from the store as the
    // last routine left it.
    for (const auto& [slot, words] : c.blocks) {
        FinalBlock fb{slot, block_name(*find_block(slot)), {}};
        fb.words.reserve(words.size());
        for (std::int64_t e = 0; e < static_cast<std::int64_t>(words.size()); ++e)
            fb.words.push_back(value_of(emu::real(slot, e), c.marker));
        result.blocks.push_back(std::move(fb));
    }
    const auto cells = emu::size_cells();
    std::copy(cells.begin(), cells.end(), result.size_cells.begin());
    return result;
}

} // namespace tobrix::engine
