/*
 * Holds the wording shared by the front ends: the provenance table with its lookups, the stable
 * names of the other enums, and the labels for blocks, sides and store words. Most functions only
 * map a value to text and keep no state. The other two work on results: one recovers counts and
 * names from a result's components, and one traces a pair's kept value to the source the case gave
 * for it.
 */
#include "engine/result.h"

#include <array>

namespace tobrix::engine {

namespace {

using B = PairBucket;
// The page's backgrounds: light, for dark text, and every two apart by a CIEDE2000 difference of
// at least 10 (the HTML tests check it), the letters aside.
constexpr std::array<ProvenanceInfo, 10> kProvenances = {{
    {Provenance::BothEqual, "both_equal", "supplied on both sides and equal", "B", "#c8e6c9",
     B::None},
    {Provenance::ThisDirection, "this_direction", "taken from this direction", "T", "#bbdefb",
     B::None},
    {Provenance::OtherDirection, "other_direction", "taken from the other direction", "O",
     "#ffcc80", B::Mirrored},
    {Provenance::OtherPermutation, "other_permutation", "taken from another permutation", "P",
     "#f8bbd0", B::Mirrored},
    {Provenance::Default, "default", "filled from a default", "D", "#d9c2a7", B::Filled},
    {Provenance::PerComponent, "per_component", "filled from a per-component value", "C", "#d1c4e9",
     B::Filled},
    {Provenance::Estimate, "estimate", "estimated", "E", "#fff59d", B::Estimated},
    {Provenance::Substitution, "substitution", "replaced by the 0.1 substitution (switch 71/74)",
     "S", "#80deea", B::Filled},
    {Provenance::DirectionsDiffer, "directions_differ", "the two directions differ", "X", "#ef9a9a",
     B::Differ},
    {Provenance::Unchanged, "unchanged", "unchanged", "U", "#eeeeee", B::None},
}};

} // namespace

// The span views a constant table that lives as long as the program, so callers may keep it.
std::span<const ProvenanceInfo> provenances() {
    return kProvenances;
}

// Searches by value because the rows follow the legend and not the enum: Unchanged is the first
// enumerator but the last row.
const ProvenanceInfo& provenance_info(Provenance p) {
    for (const ProvenanceInfo& i : kProvenances)
        if (i.provenance == p) return i;
    // A value without a row is shown as the last row, "unchanged", so reordering the table also
    // changes this fallback.
    return kProvenances.back();
}

std::string_view provenance_name(Provenance p) {
    return provenance_info(p).name;
}

std::string_view provenance_label(Provenance p) {
    return provenance_info(p).label;
}

// The IDs and charges are parallel lists in the components' order, so one index means the same
// component in both.
void result_layout(const Result& r, Counts& counts, Names& names) {
    std::vector<std::string> ids;
    std::vector<double> charges;
    for (const CaseComponent& x : r.components) {
        ids.push_back(x.id);
        charges.push_back(x.charge);
    }
    classify(ids, charges, counts, names);
    // classify is given only IDs and charges, so the number of data sets has to come from the
    // settings.
    counts.s = r.settings.data_sets;
}

// Without a default case, a compiler that checks switches over enums can report an enumerator left
// out; the final return covers values outside the enum.
std::string_view typing_name(Typing t) {
    switch (t) {
    case Typing::Neither:
        return "neither";
    case Typing::First:
        return "first";
    case Typing::Second:
        return "second";
    case Typing::BothEqual:
        return "both_equal";
    case Typing::BothDiffer:
        return "both_differ";
    }
    return "";
}

std::string_view note_kind_name(NoteKind k) {
    switch (k) {
    case NoteKind::TypedNotGiven:
        return "typed_not_given";
    case NoteKind::MarkerValue:
        return "marker_value";
    case NoteKind::Conflict:
        return "conflict";
    case NoteKind::EstimateSkipped:
        return "estimate_skipped";
    case NoteKind::NeverRead:
        return "never_read";
    case NoteKind::OddCharge:
        return "odd_charge";
    }
    return "";
}

// Compares with the names note_kind_name() gives, so the two directions cannot drift apart. A new
// kind must also join kNoteKinds to be found here. The match is exact, including case.
std::optional<NoteKind> find_note_kind(std::string_view name) {
    for (NoteKind k : kNoteKinds)
        if (note_kind_name(k) == name) return k;
    return std::nullopt;
}

std::string_view warning_kind_name(WarningKind k) {
    return k == WarningKind::Negative ? "negative" : "asymmetric";
}

// Numbers are printed as stored, already counted from 1. Sides and data set are left out; the
// matrix titles append the set themselves.
std::string block_label(const Element& e) {
    std::string s = e.block;
    if (e.field) s += "(" + std::to_string(*e.field) + ")";
    if (e.coefficient) s += " coefficient " + std::to_string(*e.coefficient);
    if (e.word) s += " word " + std::to_string(*e.word);
    return s;
}

// A single ID stands bare and a longer side is bracketed, so {"H2O"}, {"NA+", "CL-"} becomes "H2O
// / (NA+ CL-)". An empty list gives an empty string.
std::string sides_label(const std::vector<Side>& sides) {
    std::string s;
    for (const Side& side : sides) {
        if (!s.empty()) s += " / ";
        if (side.size() == 1) {
            s += side[0];
        } else {
            s += "(";
            for (std::size_t k = 0; k < side.size(); ++k) s += (k ? " " : "") + side[k];
            s += ")";
        }
    }
    return s;
}

// A negative store word settles the answer before slot and element are looked at. Both of those
// are needed to name a block element; with either one absent the bare word number is printed.
std::string location_label(const StoreLocation& l) {
    if (l.store_word < 0) return "outside the store";
    if (!l.slot || !l.element) return "KEL_PLEX word " + std::to_string(l.store_word);
    return (*l.slot == -1 ? std::string("component-ID block") : "slot " + std::to_string(*l.slot)) +
           " element " + std::to_string(*l.element);
}

// The view points into the pair's own strings, so it must not outlive p or a change to them.
std::string_view kept_source(const Pair& p) {
    auto source = [&](std::size_t k) -> std::string_view {
        return p.typed[k] ? std::string_view(p.typed[k]->source) : std::string_view();
    };
    switch (p.provenance) {
    // When the directions still differ, the kept value is final[0], hence the first direction's
    // source.
    case Provenance::ThisDirection:
    case Provenance::DirectionsDiffer:
        return source(0);
    case Provenance::OtherDirection:
        return source(1);
    case Provenance::BothEqual:
        // Either entry may lack a source: "" and "ref A" give "ref A", and when both have one the
        // first wins.
        return source(0).empty() ? source(1) : source(0);
    // Defaults, estimates and the like come from no typed direction, so no source is claimed even
    // if the case typed something.
    default:
        return {};
    }
}

} // namespace tobrix::engine
