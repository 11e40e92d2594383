// One line per case, then a summary:
//   examples/mea_co2_water.json: GM051E, GM05RK: 6 warnings (GM051E 1, 2, 3 x2), 9 values changed
//   tests/bad.json: refused: $.components[0].id: ...
#include <iomanip>
#include <map>
#include <sstream>

#include "engine/safe_text.h"
#include "run/check/check_format.h"
#include "run/report_text.h"

namespace tobrix::check {

namespace {

// "GM051E 1, 2 x2 (new), 3 x3 (1 new); GM081 4": the issued warnings by routine and message
// number; with an allow file, how many of them it does not allow.
std::string warning_list(const engine::Result& result, const AllowList& allow) {
    std::string s;
    for (const engine::RoutineResult& rr : result.routines) {
        std::map<std::int64_t, std::pair<int, int>> by_number; // number -> issued, new
        for (const engine::Warning& w : rr.warnings) {
            if (!w.issued) continue;
            auto& [issued, fresh] = by_number[w.number];
            ++issued;
            fresh += !allow.allows(w);
        }
        if (by_number.empty()) continue;
        s += (s.empty() ? "" : "; ") + std::string(engine::short_name(rr.name));
        bool first = true;
        for (const auto& [number, counts] : by_number) {
            const auto [issued, fresh] = counts;
            s += (first ? " " : ", ") + std::to_string(number);
            first = false;
            if (issued > 1) s += " x" + std::to_string(issued);
            if (allow.empty() || fresh == 0) continue;
            s += fresh == issued ? " (new)" : " (" + std::to_string(fresh) + " new)";
        }
    }
    return s;
}

class TextFormat : public CheckFormat {
  public:
    using CheckFormat::CheckFormat;

    std::string part(const CaseReport& r, const engine::Result& result) const override {
        std::string s = engine::escape_controls(r.path) + ": ";
        for (std::size_t k = 0; k < r.routines.size(); ++k)
            s += (k ? ", " : "") + std::string(engine::short_name(r.routines[k]));
        s += ": ";
        s += r.warnings == 0 ? std::string("no warnings") : run::count_text(r.warnings, "warning");
        if (r.warnings > 0 && !options_.allow->empty())
            s += r.allowed == r.warnings ? ", all allowed"
                                         : ", " + std::to_string(r.new_warnings()) + " new";
        std::string details = r.warnings > 0 ? warning_list(result, *options_.allow) : "";
        if (r.not_issued > 0)
            details +=
                (details.empty() ? "" : "; ") + std::to_string(r.not_issued) + " more not issued";
        if (!details.empty()) s += " (" + details + ")";
        s += ", " + run::count_text(r.values_changed, "value") + " changed";
        if (r.filled > 0) s += ", " + run::count_text(r.filled, "pair") + " filled";
        if (r.mirrored > 0) s += ", " + run::count_text(r.mirrored, "pair") + " mirrored";
        if (r.estimated > 0) s += ", " + run::count_text(r.estimated, "pair") + " estimated";
        if (r.differ > 0) s += ", " + run::count_text(r.differ, "pair") + " still differing";
        return s + "\n";
    }

    std::string failed_part(const CaseReport& r) const override {
        return engine::escape_controls(r.path) + ": " + outcome_name(r.outcome) + ": " +
               engine::escape_controls(error_detail(r)) + "\n";
    }

    std::string tail(const Totals& t) const override {
        std::ostringstream out, time;
        time << std::fixed << std::setprecision(2) << t.seconds;
        out << "checked " << run::count_text(t.cases, "case") << " in " << time.str()
            << " s: " << t.with_warnings << " with warnings";
        if (!options_.allow->empty()) out << " (" << t.with_new_warnings << " with new ones)";
        out << ", " << t.refused << " refused, " << t.unreadable << " unreadable";
        if (t.crashed > 0) out << ", " << t.crashed << " crashed";
        if (t.timed_out > 0) out << ", " << t.timed_out << " timed out";
        out << "; " << run::count_text(t.warnings, "warning");
        if (!options_.allow->empty()) out << " (" << t.allowed << " allowed)";
        out << ", " << run::count_text(t.values_changed, "value") << " changed\n";
        if (!t.unused_allow_lines.empty()) {
            out << engine::escape_controls(options_.allow->source()) << ": allowed nothing: line";
            if (t.unused_allow_lines.size() > 1) out << "s";
            for (std::size_t k = 0; k < t.unused_allow_lines.size(); ++k)
                out << (k ? ", " : " ") << t.unused_allow_lines[k];
            out << "\n";
        }
        return out.str();
    }
};

} // namespace

std::unique_ptr<CheckFormat> make_text_format(const FormatOptions& options) {
    return std::make_unique<TextFormat>(options);
}

} // namespace tobrix::check
