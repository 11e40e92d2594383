/*
 * Decides whether a run passes. parse_fail_on() turns the option's words into a FailOn,
 * totals_of() applies it to each report through case_fails() and adds up the counts, and
 * exit_code() reads the result from those totals. Pass the same FailOn to both, since t.failing
 * already depends on it.
 */
#include "run/check/verdict.h"

#include <algorithm>
#include <set>

#include "engine/errors.h"

namespace tobrix::check {

namespace {

// Every outcome once: its name, and the total that counts it (none for a case that ran).
struct OutcomeInfo {
    Outcome outcome;
    const char* name;
    std::int64_t Totals::*total;
};
// A new outcome needs a row here. outcome_info() falls back to the first row, which would name it
// "checked" and count it under no total.
constexpr OutcomeInfo kOutcomes[] = {
    {Outcome::Checked, "checked", nullptr},
    {Outcome::Unreadable, "unreadable", &Totals::unreadable},
    {Outcome::Refused, "refused", &Totals::refused},
    {Outcome::Crashed, "crashed", &Totals::crashed},
    {Outcome::TimedOut, "timeout", &Totals::timed_out},
};

const OutcomeInfo& outcome_info(Outcome o) {
    for (const OutcomeInfo& i : kOutcomes)
        if (i.outcome == o) return i;
    return kOutcomes[0];
}

} // namespace

const char* outcome_name(Outcome o) {
    return outcome_info(o).name;
}

FailOn parse_fail_on(const std::vector<std::string>& names) {
    // Warnings start switched off, unlike in FailOn's own defaults, so the names replace the
    // default: "changes" alone gives changes and errors.
    FailOn f{false, false, true};
    for (const std::string& n : names) {
        if (n == "warnings")
            f.warnings = true;
        else if (n == "changes")
            f.changes = true;
        else if (n == "notes")
            f.notes = true;
        else if (n == "refused")
            continue;
        else if (n == "never") {
            if (names.size() != 1)
                throw engine::BadInput("--fail-on", "", "never cannot be combined with others");
            f.errors = false;
        } else
            throw engine::BadInput("--fail-on", "",
                                   "\"" + n +
                                       "\" is not one of warnings, changes, notes, refused, never");
    }
    return f;
}

bool case_fails(const CaseReport& r, const FailOn& f) {
    return (f.warnings && r.new_warnings() > 0) || (f.changes && r.values_changed > 0) ||
           (f.notes && r.new_notes() > 0);
}

Totals totals_of(const std::vector<CaseReport>& reports, const FailOn& f, const AllowList& allow,
                 double seconds) {
    Totals t;
    t.seconds = seconds;
    std::set<std::size_t> used;
    for (const CaseReport& r : reports) {
        ++t.cases;
        if (const auto total = outcome_info(r.outcome).total) ++(t.*total);
        if (r.failed()) t.failed_cases.push_back(r);
        // A comparison adds 0 or 1, so these count cases, while the sums below count findings:
        // reports with 2, 0 and 5 warnings give with_warnings 2 and warnings 7.
        t.with_warnings += r.warnings > 0;
        t.with_new_warnings += r.new_warnings() > 0;
        t.with_new_notes += r.new_notes() > 0;
        t.with_changes += r.values_changed > 0;
        t.failing += case_fails(r, f);
        t.warnings += r.warnings;
        t.allowed += r.allowed;
        t.values_changed += r.values_changed;
        used.insert(r.allow_lines_used.begin(), r.allow_lines_used.end());
    }
    for (std::size_t line : allow.lines())
        if (!used.count(line)) t.unused_allow_lines.push_back(line);
    return t;
}

int exit_code(const Totals& t, const FailOn& f) {
    // Errors come first, so a run with both kinds of failure returns 2.
    if (f.errors && t.errors() > 0) return 2;
    return t.failing > 0 ? 1 : 0;
}

} // namespace tobrix::check
