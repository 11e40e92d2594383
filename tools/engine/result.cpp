#include "engine/result.h"

#include <array>

namespace tobrix::engine {

namespace {

using B = PairBucket;
constexpr std::array<ProvenanceInfo, 10> kProvenances = {{
    {Provenance::BothEqual, "both_equal", "supplied on both sides and equal", "B", "#c8e6c9",
     B::None},
    {Provenance::ThisDirection, "this_direction", "taken from this direction", "T", "#bbdefb",
     B::None},
    {Provenance::OtherDirection, "other_direction", "taken from the other direction", "O",
     "#ffcc80", B::Mirrored},
    {Provenance::OtherPermutation, "other_permutation", "taken from another permutation", "P",
     "#f8bbd0", B::Mirrored},
    {Provenance::Default, "default", "filled from a default", "D", "#d7ccc8", B::Filled},
    {Provenance::PerComponent, "per_component", "filled from a per-component value", "C", "#d1c4e9",
     B::Filled},
    {Provenance::Estimate, "estimate", "estimated", "E", "#fff59d", B::Estimated},
    {Provenance::Substitution, "substitution", "replaced by the 0.1 substitution (switch 71/74)",
     "S", "#b2ebf2", B::Filled},
    {Provenance::DirectionsDiffer, "directions_differ", "the two directions differ", "X", "#ef9a9a",
     B::Differ},
    {Provenance::Unchanged, "unchanged", "unchanged", "U", "#eeeeee", B::None},
}};

} // namespace

std::span<const ProvenanceInfo> provenances() {
    return kProvenances;
}

const ProvenanceInfo& provenance_info(Provenance p) {
    for (const ProvenanceInfo& i : kProvenances)
        if (i.provenance == p) return i;
    return kProvenances.back();
}

std::string_view provenance_name(Provenance p) {
    return provenance_info(p).name;
}

std::string_view provenance_label(Provenance p) {
    return provenance_info(p).label;
}

void result_layout(const Result& r, Counts& counts, Names& names) {
    std::vector<std::string> ids;
    std::vector<double> charges;
    for (const CaseComponent& x : r.components) {
        ids.push_back(x.id);
        charges.push_back(x.charge);
    }
    classify(ids, charges, counts, names);
    counts.s = r.settings.data_sets;
}

std::string_view warning_kind_name(WarningKind k) {
    return k == WarningKind::Negative ? "negative" : "asymmetric";
}

std::string block_label(const Element& e) {
    std::string s = e.block;
    if (e.field) s += "(" + std::to_string(*e.field) + ")";
    if (e.coefficient) s += " coefficient " + std::to_string(*e.coefficient);
    if (e.word) s += " word " + std::to_string(*e.word);
    return s;
}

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

std::string location_label(const StoreLocation& l) {
    if (l.store_word < 0) return "outside the store";
    if (!l.slot || !l.element) return "KEL_PLEX word " + std::to_string(l.store_word);
    return (*l.slot == -1 ? std::string("component-ID block") : "slot " + std::to_string(*l.slot)) +
           " element " + std::to_string(*l.element);
}

} // namespace tobrix::engine
