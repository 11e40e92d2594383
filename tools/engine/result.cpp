#include "engine/result.h"

namespace tobrix::engine {

std::string_view provenance_name(Provenance p) {
    switch (p) {
    case Provenance::Unchanged:
        return "unchanged";
    case Provenance::BothEqual:
        return "both_equal";
    case Provenance::ThisDirection:
        return "this_direction";
    case Provenance::OtherDirection:
        return "other_direction";
    case Provenance::OtherPermutation:
        return "other_permutation";
    case Provenance::Default:
        return "default";
    case Provenance::PerComponent:
        return "per_component";
    case Provenance::Estimate:
        return "estimate";
    case Provenance::Substitution:
        return "substitution";
    case Provenance::DirectionsDiffer:
        return "directions_differ";
    }
    return "";
}

std::string_view provenance_label(Provenance p) {
    switch (p) {
    case Provenance::Unchanged:
        return "unchanged";
    case Provenance::BothEqual:
        return "supplied on both sides and equal";
    case Provenance::ThisDirection:
        return "taken from this direction";
    case Provenance::OtherDirection:
        return "taken from the other direction";
    case Provenance::OtherPermutation:
        return "taken from another permutation";
    case Provenance::Default:
        return "filled from a default";
    case Provenance::PerComponent:
        return "filled from a per-component value";
    case Provenance::Estimate:
        return "estimated";
    case Provenance::Substitution:
        return "replaced by the 0.1 substitution (switch 71/74)";
    case Provenance::DirectionsDiffer:
        return "the two directions differ";
    }
    return "";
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
