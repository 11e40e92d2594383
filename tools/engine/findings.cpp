/*
 * Compares the words a case typed with what a routine found and left in them, and turns the result
 * into notes and coverage records. add_typing comes first for a routine: it stores the typed
 * values and the Typing in the RoutineResult, where add_routine_notes and coverage_of read them.
 * add_case_notes needs no result and works from the case's blocks alone. In these records an empty
 * Value stands for the marker, and word() turns it back into the number before a comparison.
 */
#include "engine/findings.h"

#include <bit>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

#include "engine/blocks.h"
#include "engine/number_text.h"

namespace tobrix::engine {

namespace {

bool same(double a, double b) {
    return std::bit_cast<std::int64_t>(a) == std::bit_cast<std::int64_t>(b);
}

double word(const Value& v, double marker) {
    return v.value_or(marker);
}

// "GMELCN H2O / (NA+ CL-) data set 1": a block word as the reports name it.
std::string subject(const Element& e) {
    std::string s = block_label(e) + " " + sides_label(e.sides);
    if (e.data_set) s += " data set " + std::to_string(*e.data_set);
    return s;
}

std::string at_text(const SourceLocation& l) {
    return l.known() ? " (at " + location_text(l) + ")" : "";
}

// What the case typed for word e of a block, as the case laid it out (a routine run before may
// have changed the word since).
std::optional<Typed> typed_word(const Case& c, std::int64_t slot, std::int64_t e) {
    // Empty when the case typed nothing in the block or not this word. A slot in c.typed must also
    // be in c.blocks, since at() throws otherwise.
    const auto it = c.typed.find(slot);
    if (it == c.typed.end() || !it->second.at(e)) return std::nullopt;
    const double value = c.blocks.at(slot)[static_cast<std::size_t>(e)];
    const auto source = it->second.sources.find(e);
    // A typed marker comes back as a Typed with an empty Value, so "typed as null" stays distinct
    // from "not typed", which is nullopt.
    return Typed{same(value, c.marker) ? Value{} : Value{value}, it->second.location(e),
                 source == it->second.sources.end() ? std::string() : source->second};
}

// What counts as not given in word e of block b, said for a value that is not the marker.
std::string not_given_rule(const BlockInfo& b, std::int64_t e) {
    const ShapeTraits& t = traits(b.shape);
    // Whether e is the first word of its element: with 4 words to an element, word 8 is and word 9
    // is not. AtLeastMarker0 words its rule differently for the two.
    const bool first = t.words == 1 || e % t.words == 0;
    switch (b.missing) {
    case Missing::NearValue:
        return "a value within the tolerance of " + number_text(b.value) + " is not given";
    case Missing::AbsMarker:
        return "the marker's negative is not given";
    case Missing::AtLeastMarker0:
        return first ? "a value at or above the marker is not given" : "0 is not given";
    case Missing::Marker:
    case Missing::Zero:
    case Missing::MarkerAtCoef0:
        break;
    }
    return "0 is not given";
}

// Sorts packed pairs by the ids on each side: a side with one id is a molecule, one with two is an
// electrolyte, cation first. So (NA+ CL-) / (K+ CL-) shares its second id and is a cation pair
// with a common anion.
std::string_view family_of(const Element& e, const BlockInfo& b) {
    if (traits(b.shape).keyed != Keyed::PackedPair) return "component pairs";
    if (e.sides[0].size() == 1 || e.sides[1].size() == 1) return "molecule-electrolyte pairs";
    return e.sides[0][1] == e.sides[1][1] ? "cation pairs with a common anion"
                                          : "anion pairs with a common cation";
}

} // namespace

// Index 0 of p.typed is the direction of p.first and index 1 the reverse one, the order
// add_routine_notes relies on when it matches typed with given.
void add_typing(const Case& c, RoutineResult& rr) {
    for (Pair& p : rr.pairs) {
        const std::int64_t e[2] = {p.first.index, p.second_index};
        for (int d = 0; d < 2; ++d) p.typed[d] = typed_word(c, p.first.slot, e[d]);
        const bool a = p.typed[0].has_value(), b = p.typed[1].has_value();
        if (a && b) {
            const double x = word(p.typed[0]->value, c.marker),
                         y = word(p.typed[1]->value, c.marker);
            // Numeric equality here, unlike same(): 0.0 and -0.0 agree. NaN needs its own test
            // because it never equals itself, and two typed NaNs should not look like a conflict.
            p.typing =
                x == y || (std::isnan(x) && std::isnan(y)) ? Typing::BothEqual : Typing::BothDiffer;
        } else {
            p.typing = a ? Typing::First : b ? Typing::Second : Typing::Neither;
        }
    }
    for (Change& ch : rr.changes) {
        if (!ch.element || !ch.real) continue;
        ch.typed = typed_word(c, ch.element->slot, ch.element->index);
        // Filled whenever the case typed anything in the block, even if this word was not typed
        // and ch.typed stays empty.
        if (const auto it = c.typed.find(ch.element->slot); it != c.typed.end())
            ch.written = it->second.location(ch.element->index);
    }
}

void add_case_notes(const Case& c, std::vector<Note>& out) {
    // The isfinite test is needed for infinity, which equals its own trunc and would pass as
    // whole.
    for (const CaseComponent& x : c.components)
        if (!std::isfinite(x.charge) || x.charge != std::trunc(x.charge)) {
            const char* kind = x.charge < 0 ? "an anion" : "a cation"; // 0 is whole
            out.push_back({NoteKind::OddCharge,
                           "",
                           std::nullopt,
                           {x.charge},
                           x.charge_at,
                           "charge " + number_text(x.charge) + " of " + x.id +
                               " is not a whole number; it counts as " + kind});
        }
    std::vector<double> charges;
    for (const CaseComponent& x : c.components) charges.push_back(x.charge);
    for (const auto& [slot, typed] : c.typed) {
        // Dereferenced unchecked, so each slot in c.typed must be one that find_block knows.
        const BlockInfo& b = *find_block(slot);
        const std::vector<double>& words = c.blocks.at(slot);
        const std::int64_t per = traits(b.shape).words;
        // No word has element number -1, so the first unread word is never taken for a repeat.
        std::int64_t element = -1; // the element whose unread words are being gathered
        for (std::int64_t e = 0; e < static_cast<std::int64_t>(words.size()); ++e) {
            if (!typed.at(e)) continue;
            const double v = words[static_cast<std::size_t>(e)];
            // The slot form gives every word, read or not: only what a named form types counts.
            if (!typed.flat && !word_is_read(b, e, c.counts, charges)) {
                // A word equal to its start value is passed over, as typing it changed nothing.
                // After that one note covers the element: with 4 words each, unread words 8 to 11
                // all belong to element 2, and only the first that differs from its start value is
                // reported.
                if (same(v, start_value(b, e, c.marker)) || e / per == element) continue;
                // Set before describe() is tried, so an element it cannot name is not tried again
                // for its other words.
                element = e / per;
                auto d = describe(b, e, c.counts, c.names);
                if (!d) continue;
                out.push_back({NoteKind::NeverRead,
                               "",
                               d->element,
                               {same(v, c.marker) ? Value{} : Value{v}},
                               typed.location(e),
                               subject(d->element) + ": " +
                                   number_text(same(v, c.marker) ? Value{} : Value{v}) +
                                   " is typed where none of the routines named reads"});
                continue;
            }
            // Only a marker that the block's own rule does not take as "not given" goes on to a
            // note; there the routine would calculate with it as a number.
            if (!same(v, c.marker) || not_given(b, e, v, c.marker, c.tolerance)) continue;
            auto d = describe(b, e, c.counts, c.names);
            if (!d) continue;
            out.push_back({NoteKind::MarkerValue,
                           "",
                           d->element,
                           {Value{}},
                           typed.location(e),
                           subject(d->element) +
                               ": the marker (null, \"missing\") is an ordinary "
                               "value here, " +
                               number_text(c.marker) +
                               ", not \"not given\"; leave the entry out, or write \"default\""});
        }
    }
}

void add_routine_notes(const RoutineInfo& r, const Case& c, const RoutineResult& rr,
                       std::vector<Note>& out) {
    const std::string name(short_name(r.name));
    for (const Change& ch : rr.changes) {
        // Only the routine that found the typed value in the word replaced it.
        if (!ch.element || !ch.typed || !ch.typed->value || !ch.before_value ||
            !same(*ch.typed->value, *ch.before_value))
            continue;
        const double v = *ch.typed->value;
        const BlockInfo& b = *find_block(ch.element->slot);
        // A typed value that counts as given but was changed all the same gets no note here.
        if (!not_given(b, ch.element->index, v, c.marker, c.tolerance)) continue;
        out.push_back(
            {NoteKind::TypedNotGiven,
             rr.name,
             ch.element,
             {v, ch.after_value},
             ch.typed->where,
             subject(*ch.element) + ": the typed " + number_text(v) + " counts as not given (in " +
                 b.name + " " + not_given_rule(b, ch.element->index) + "), so " + name +
                 " replaced it with " + number_text(ch.after_value) +
                 (ch.provenance ? " (" + std::string(provenance_label(*ch.provenance)) + ")"
                                : std::string())});
    }
    // Pairs that an Asymmetric warning already reports. w.pair is an index into rr.pairs, so it
    // can be checked against k below.
    std::set<std::size_t> warned;
    for (const Warning& w : rr.warnings)
        if (w.kind == WarningKind::Asymmetric && w.pair) warned.insert(*w.pair);
    for (std::size_t k = 0; k < rr.pairs.size(); ++k) {
        const Pair& p = rr.pairs[k];
        if (p.typing != Typing::BothDiffer || warned.count(k)) continue;
        const BlockInfo& b = *find_block(p.first.slot);
        const std::int64_t e[2] = {p.first.index, p.second_index};
        // Both as the case typed them, and still apart when this routine found them.
        bool given = !same(word(p.given[0], c.marker), word(p.given[1], c.marker));
        // Both directions must count as given. If 0 is "not given" in the block, a pair of 0.5 and
        // 0 has one real value and no conflict.
        for (int d = 0; d < 2; ++d)
            given = given && !not_given(b, e[d], word(p.given[d], c.marker), c.marker, c.tolerance);
        if (!given) continue;
        // Anything that is not bit for bit the first value counts as the second. The note then
        // points at the direction passed over: with 0.2 and 0.3 given and 0.3 kept, kept is 1 and
        // the location is that of typed[0].
        const int kept = same(word(p.kept, c.marker), word(p.given[0], c.marker)) ? 0 : 1;
        std::string why(r.pair_rule);
        // The added reason makes sense only for a routine that can warn; for others the pair rule
        // is the whole explanation.
        if (!r.warnings.empty())
            why += c.mode == 100 ? "; the mode word 100 silences the warning"
                                 : "; they differ by no more than the tolerance, so no warning";
        out.push_back({NoteKind::Conflict,
                       rr.name,
                       p.first,
                       {p.given[0], p.given[1], p.kept},
                       p.typed[1 - kept]->where,
                       subject(p.first) + ": both directions typed, " + number_text(p.given[0]) +
                           at_text(p.typed[0]->where) + " and " + number_text(p.given[1]) +
                           at_text(p.typed[1]->where) + "; " + name + " kept " +
                           number_text(p.kept) + ": " + why});
    }
    if (!r.estimate) return;
    std::unordered_map<std::string, std::size_t> number;
    for (std::size_t x = 0; x < c.components.size(); ++x) number[c.components[x].id] = x;
    for (const Pair& p : rr.pairs) {
        // Tests whether a value is present, not whether it is non-zero: a pair that held 0 in
        // either direction is passed over, and only one with the marker in both goes on.
        if (p.first.slot != r.estimate->slot || p.first.coefficient != r.estimate->coefficient ||
            p.given[0] || p.given[1])
            continue;
        const std::size_t i = number.at(p.first.sides[0][0]), j = number.at(p.first.sides[1][0]);
        // Only a pair whose charges are opposite, by more than the tolerance, is estimated.
        const double product = c.components[i].charge * c.components[j].charge;
        // Charges 1 and -1 give -1 and go on; 1 and 1, or an ion with a neutral molecule, give 1
        // or 0 and stop here.
        if (product > -c.tolerance) continue;
        std::string missing;
        SourceLocation where;
        // The input blocks are indexed by component position, so word x belongs to component x.
        // Each missing input is listed, but the note points at the first component that lacks one.
        for (std::int64_t slot : r.estimate->inputs)
            for (std::size_t x : {i, j})
                if (same(c.blocks.at(slot)[x], c.marker)) {
                    missing += (missing.empty() ? "" : ", ") + block_name(*find_block(slot)) +
                               " of " + c.components[x].id;
                    if (!where.known()) where = c.components[x].where;
                }
        // With all inputs present, a missing input is not what decided the pair, so there is
        // nothing to report.
        if (missing.empty()) continue;
        out.push_back({NoteKind::EstimateSkipped,
                       rr.name,
                       p.first,
                       {p.kept},
                       where,
                       subject(p.first) + ": no ion-pair estimate, since " + missing +
                           (missing.find(',') == std::string::npos ? " is" : " are") +
                           " not given; " + name + " made it " + number_text(p.kept)});
    }
}

std::vector<Coverage> coverage_of(const Case& c, const RoutineResult& rr) {
    std::vector<Coverage> out;
    // Maps block and family to a position in `out`, which keeps the entries in order of first
    // visit. The string_view keys point at family_of's literals and so stay valid.
    std::map<std::pair<std::string, std::string_view>, std::size_t> index;
    for (std::size_t k = 0; k < rr.pairs.size(); ++k) {
        const Pair& p = rr.pairs[k];
        const BlockInfo& b = *find_block(p.first.slot);
        const std::string block = p.first.field ? block_label(p.first) : p.first.block;
        const std::string_view family = family_of(p.first, b);
        // out.size() is the position the new entry takes when it is pushed just below; an existing
        // key keeps its old one.
        auto [it, fresh] = index.try_emplace({block, family}, out.size());
        if (fresh)
            out.push_back({block,
                           std::string(family),
                           traits(b.shape).part == Part::Coefficient,
                           {},
                           {},
                           {},
                           std::nullopt});
        Coverage& cov = out[it->second];
        switch (p.typing) {
        case Typing::Neither:
            // Holds the kept value as long as all untyped pairs agree. Kept values 0, 0, 0.3 leave
            // nullopt, and a later pair cannot restore it because not_given is no longer empty. An
            // empty Value inside the optional means they agree on the marker.
            if (cov.not_given.empty())
                cov.not_given_value = p.kept;
            else if (cov.not_given_value &&
                     !same(word(*cov.not_given_value, c.marker), word(p.kept, c.marker)))
                cov.not_given_value = std::nullopt;
            cov.not_given.push_back(k);
            break;
        case Typing::First:
        case Typing::Second:
            cov.one_direction.push_back(k);
            break;
        case Typing::BothEqual:
        case Typing::BothDiffer:
            cov.both_directions.push_back(k);
            break;
        }
    }
    return out;
}

} // namespace tobrix::engine
