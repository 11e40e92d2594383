// One line per case; a failing case starts with FAIL and lists what failed, each at its place in
// the case file and, for a warning, with the allow line that would accept it; then a summary:
//   examples/mea_co2_water.json: GM051E, GM05RK: 6 warnings (GM051E 1, 2, 3 x2), 9 values changed
//   FAIL db/x.json: GM081: 1 warning (GM081 4), 1 value changed, 1 pair mirrored
//     db/x.json:1:1: GM081 4: GMELCN MEOH / (NA+ CL-), data set 1: ...; allow: db/x.json: GM081 4
//     ...
//   FAIL tests/bad.json: refused: $.components[0].id: ...
#include <iomanip>
#include <map>
#include <sstream>

#include "engine/safe_text.h"
#include "run/check/check_format.h"
#include "run/check/findings.h"
#include "run/report_text.h"

namespace tobrix::check {

namespace {

// A failing case lists this many changed values, and counts the rest.
constexpr std::size_t kChangesListed = 20;

// "GM051E 1, 2 x2 (new), 3 x3 (1 new); GM081 4": the issued warnings by routine and message
// number; with an allow file, how many of them it does not allow.
std::string warning_list(const std::vector<Finding>& findings, bool with_allow) {
    std::string s;
    // Routine, then message number, then how many were issued and how many of those no allow line
    // accepts. The inner map sorts the numbers, while `order` keeps the routines in the order of
    // their first warning.
    std::map<std::string, std::map<std::int64_t, std::pair<int, int>>> by_routine;
    std::vector<std::string> order;
    for (const Finding& f : findings) {
        if (f.kind != Finding::Kind::Warning) continue;
        if (!by_routine.count(f.routine)) order.push_back(f.routine);
        auto& [issued, fresh] = by_routine[f.routine][f.number];
        ++issued;
        // allowed_by is the number of the accepting allow line, with 0 for none, so the comparison
        // adds 1 for a warning that nothing allows.
        fresh += f.allowed_by == 0;
    }
    for (const std::string& routine : order) {
        s += (s.empty() ? "" : "; ") + routine;
        bool first = true;
        for (const auto& [number, counts] : by_routine[routine]) {
            const auto [issued, fresh] = counts;
            s += (first ? " " : ", ") + std::to_string(number);
            first = false;
            if (issued > 1) s += " x" + std::to_string(issued);
            if (!with_allow || fresh == 0) continue;
            s += fresh == issued ? " (new)" : " (" + std::to_string(fresh) + " new)";
        }
    }
    return s;
}

// The path as a glob that matches only itself.
std::string literal_glob(const std::string& path) {
    // A backslash goes before each character that could start a pattern, and before the backslash
    // itself: a[1].json becomes a\[1].json. The closing bracket needs none once the opening one is
    // literal.
    std::string s;
    for (const char c : path) {
        if (c == '*' || c == '?' || c == '[' || c == '\\') s += '\\';
        s += c;
    }
    return s;
}

// Builds the report that people read: part() for a checked case, failed_part() for one that could
// not be checked, tail() for the summary. The methods are const and share only options_, so the
// text of a case depends on nothing but its report, its result and the options.
class TextFormat : public CheckFormat {
  public:
    using CheckFormat::CheckFormat;

    std::string part(const CaseReport& r, const engine::Result& result) const override {
        const bool fails = case_fails(r, options_.fail_on);
        // A passing case under `quiet` gives an empty string before findings_of() is called, so no
        // finding list is built for it.
        if (options_.quiet && !fails) return "";
        const std::vector<Finding> findings =
            findings_of(r.path, result, *options_.allow, options_.fail_on);
        std::string s = (fails ? marker() + " " : "") + engine::escape_controls(r.path) + ": ";
        for (std::size_t k = 0; k < r.routines.size(); ++k)
            s += (k ? ", " : "") + std::string(engine::short_name(r.routines[k]));
        s += ": ";
        s += r.warnings == 0 ? std::string("no warnings") : run::count_text(r.warnings, "warning");
        // Without allow entries the split into allowed and new says nothing, so it is left out.
        // With them, 6 warnings of which 4 are allowed read "6 warnings, 2 new".
        if (r.warnings > 0 && !options_.allow->empty())
            s += r.allowed == r.warnings ? ", all allowed"
                                         : ", " + std::to_string(r.new_warnings()) + " new";
        std::string details = warning_list(findings, !options_.allow->empty());
        // This count can stand alone: a case with no issued warning but two that were not issued
        // gets "(2 more not issued)".
        if (r.not_issued > 0)
            details +=
                (details.empty() ? "" : "; ") + std::to_string(r.not_issued) + " more not issued";
        if (!details.empty()) s += " (" + details + ")";
        s += ", " + run::count_text(r.values_changed, "value") + " changed";
        if (r.filled > 0) s += ", " + run::count_text(r.filled, "pair") + " filled";
        if (r.mirrored > 0) s += ", " + run::count_text(r.mirrored, "pair") + " mirrored";
        if (r.estimated > 0) s += ", " + run::count_text(r.estimated, "pair") + " estimated";
        if (r.differ > 0) s += ", " + run::count_text(r.differ, "pair") + " still differing";
        s += "\n";
        // The findings were collected for the warning list as well, so finding_lines() picks out
        // the ones that fail the case.
        if (fails) s += finding_lines(r.path, findings);
        return s;
    }

    // Such a case gets its line even under `quiet`. Only the FAIL marker depends on whether errors
    // count, so with "never" the line appears unmarked.
    std::string failed_part(const CaseReport& r) const override {
        return (options_.fail_on.errors ? marker() + " " : "") + engine::escape_controls(r.path) +
               ": " + outcome_name(r.outcome) + ": " + engine::escape_controls(error_detail(r)) +
               "\n";
    }

    std::string tail(const Totals& t) const override {
        std::ostringstream out, time;
        // The time has a stream of its own, which keeps the fixed two-decimal setting out of the
        // summary's stream.
        time << std::fixed << std::setprecision(2) << t.seconds;
        out << "checked " << run::count_text(t.cases, "case") << " in " << time.str()
            << " s: " << t.with_warnings << " with warnings";
        if (!options_.allow->empty()) out << " (" << t.with_new_warnings << " with new ones)";
        out << ", " << t.refused << " refused, " << t.unreadable << " unreadable";
        // Refused and unreadable cases are counted in the summary even at 0; crashes and timeouts
        // are mentioned only when there were some.
        if (t.crashed > 0) out << ", " << t.crashed << " crashed";
        if (t.timed_out > 0) out << ", " << t.timed_out << " timed out";
        out << "; " << run::count_text(t.warnings, "warning");
        if (!options_.allow->empty()) out << " (" << t.allowed << " allowed)";
        out << ", " << run::count_text(t.values_changed, "value") << " changed\n";
        out << failing_line(t);
        if (!t.unused_allow_lines.empty()) {
            out << engine::escape_controls(options_.allow->source()) << ": allowed nothing: line";
            if (t.unused_allow_lines.size() > 1) out << "s";
            for (std::size_t k = 0; k < t.unused_allow_lines.size(); ++k)
                out << (k ? ", " : " ") << t.unused_allow_lines[k];
            out << "\n";
        }
        return out.str();
    }

  private:
    // Text from outside must be escaped before it is joined to painted text. Escaping the finished
    // line would turn the colour codes themselves into visible characters.
    std::string paint(const std::string& text, const char* sgr) const {
        return options_.color ? std::string("\033[") + sgr + "m" + text + "\033[0m" : text;
    }
    std::string marker() const { return paint("FAIL", "1;31"); }

    // "  FILE:LINE:COL: GM081 4: SUBJECT: SUMMARY; allow: GLOB: GM081 4 PAIR" for each finding
    // that fails the case.
    std::string finding_lines(const std::string& path, const std::vector<Finding>& findings) const {
        std::string s;
        std::size_t changes = 0;
        for (const Finding& f : findings) {
            if (!f.fails) continue;
            // The counter goes up for each failing change, listed or not. With 23 of them, 20 get
            // a line and the closing line counts the other 3. Warnings and notes are not limited.
            if (f.kind == Finding::Kind::Change && ++changes > kChangesListed) continue;
            s += "  " + engine::escape_controls(spot_text(f.at)) + ": " + paint(f.head(), "1;33") +
                 ": " + f.detail();
            // Changed values are given no allow line. For the others the path is made a literal
            // glob first, so that a * or [ in a file name is not taken for a pattern.
            if (f.kind != Finding::Kind::Change)
                s += "; allow: " + engine::escape_controls(literal_glob(path)) + ": " +
                     f.allow_entry();
            s += "\n";
        }
        if (changes > kChangesListed)
            s += "  ... and " + run::count_text(changes - kChangesListed, "more changed value") +
                 "\n";
        return s;
    }

    // "FAIL 3 of 6 cases: 2 with warnings not allowed, 1 refused", or "passed: ...".
    std::string failing_line(const Totals& t) const {
        const FailOn& f = options_.fail_on;
        // Only the conditions that are switched on are listed. One case can count under several of
        // them, so the numbers may add up to more than the number of failed cases: a case with
        // both a new warning and a changed value is one failure and two reasons.
        std::vector<std::pair<std::int64_t, const char*>> reasons;
        if (f.warnings)
            reasons.push_back({t.with_new_warnings, options_.allow->empty()
                                                        ? "with warnings"
                                                        : "with warnings not allowed"});
        if (f.changes) reasons.push_back({t.with_changes, "with changed values"});
        if (f.notes) reasons.push_back({t.with_new_notes, "with notes not allowed"});
        if (f.errors) {
            reasons.push_back({t.refused, "refused"});
            reasons.push_back({t.unreadable, "unreadable"});
            reasons.push_back({t.crashed, "crashed"});
            reasons.push_back({t.timed_out, "timed out"});
        }
        // t.failing covers the findings alone, so the cases that could not be checked are added
        // here, and only while errors count as failures.
        const std::int64_t failed = t.failing + (f.errors ? t.errors() : 0);
        if (failed == 0) return "passed: no case failed the check\n";
        std::string s = marker() + " " + std::to_string(failed) + " of " +
                        run::count_text(t.cases, "case") + ":";
        bool first = true;
        for (const auto& [n, why] : reasons) {
            if (n == 0) continue;
            s += std::string(first ? " " : ", ") + std::to_string(n) + " " + why;
            first = false;
        }
        return s + "\n";
    }
};

} // namespace

std::unique_ptr<CheckFormat> make_text_format(const FormatOptions& options) {
    return std::make_unique<TextFormat>(options);
}

} // namespace tobrix::check
