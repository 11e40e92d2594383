#include "text_report.h"

#include <ostream>

#include "number_text.h"
#include "report_text.h"

namespace tobrix::run {

namespace {

using namespace engine;

void print_routine(const RoutineResult& r, std::ostream& out) {
    out << "\n" << r.name << "\n";
    if (r.skipped) {
        out << "  not in this library: skipped\n";
        return;
    }
    if (!r.warnings.empty()) out << "  warnings:\n";
    for (const Warning& w : r.warnings) {
        if (!w.issued) {
            out << "  (warning " << w.number << " of \"" << w.identifier
                << "\" not issued: the gate said no; " << warning_subject(w) << ")\n";
            continue;
        }
        for (const std::string& line : w.lines) out << line << "\n";
        // The negativity templates print no data set.
        if (w.kind == WarningKind::Negative && w.data_set)
            out << "  (data set " << *w.data_set << ")\n";
    }
    if (!r.changes.empty()) out << "  changes:\n";
    for (const Change& ch : r.changes) {
        if (ch.element) {
            out << "    " << block_label(*ch.element) << "  " << sides_label(ch.element->sides);
            if (ch.element->data_set) out << "  data set " << *ch.element->data_set;
        } else {
            out << "    " << ch.area << "  " << ch.item;
        }
        out << ": " << word_text(ch, false) << " -> " << word_text(ch, true);
        if (ch.provenance) out << " (" << provenance_label(*ch.provenance) << ")";
        out << "\n";
    }
    if (!r.pairs.empty()) out << "  pairs:\n";
    for (const Pair& p : r.pairs) {
        if (p.provenance == Provenance::Unchanged) continue;
        out << "    " << block_label(p.first) << "  " << sides_label(p.first.sides) << "  data set "
            << p.first.data_set.value_or(0) << ": " << number_text(p.given[0]) << " and "
            << number_text(p.given[1]) << " -> " << number_text(p.kept);
        if (p.provenance == Provenance::DirectionsDiffer) out << " and " << number_text(p.final[1]);
        out << " (" << provenance_label(p.provenance) << ")\n";
    }
    if (r.summary.pairs_unchanged > 0)
        out << "    " << r.summary.pairs_unchanged
            << (r.summary.pairs_unchanged == 1 ? " other pair" : " other pairs") << " unchanged\n";
    for (std::size_t k = 0; k < r.sibling_calls.size(); ++k) {
        const SiblingCall& s = r.sibling_calls[k];
        if (k == 0) out << "  sibling calls:\n";
        out << "    " << s.routine << " mode " << s.mode << ", N "
            << (s.host_count_cell ? "the host's count cell" : "a copy") << ", charges at "
            << location_label(s.charge) << ", three-word block at " << location_label(s.three)
            << ", one-word block at " << location_label(s.one) << "\n";
    }
    const Summary& s = r.summary;
    out << "  summary: " << r.name << ": " << count_text(s.pairs_visited, "pair") << " visited, "
        << count_text(s.values_changed, "value") << " changed, "
        << count_text(s.warnings_issued, "warning");
    if (s.warnings_not_issued > 0) out << " (" << s.warnings_not_issued << " more not issued)";
    out << "\n";
}

} // namespace

void print_text(const Result& result, std::ostream& out) {
    const auto n = static_cast<std::int64_t>(result.components.size());
    out << "case: " << (result.title.empty() ? result.source : result.title) << " ("
        << count_text(n, "component") << ", " << count_text(result.settings.data_sets, "data set")
        << ")\n";
    for (const RoutineResult& r : result.routines) print_routine(r, out);
}

} // namespace tobrix::run
