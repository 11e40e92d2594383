// What makes a check fail, and the totals of a run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run/check/case_report.h"

namespace tobrix::check {

// "checked", "unreadable", "refused", "crashed", "timeout": the outcome as the formats name it.
const char* outcome_name(Outcome o);

// --fail-on: which findings fail the check. `errors` covers cases that could not be checked
// (refused, unreadable, crashed, timed out); only `never` turns it off.
struct FailOn {
    bool warnings = true; // a warning the allow file does not allow
    bool changes = false; // any parameter value a routine changed
    bool errors = true;
    bool notes = false; // a note of the engine the allow file does not allow
};
// "warnings", "changes", "notes", "refused", "never", or several joined by commas; throws
// engine::BadInput.
FailOn parse_fail_on(const std::vector<std::string>& names);

// The case's findings meet the condition (its outcome aside).
bool case_fails(const CaseReport& r, const FailOn& f);

struct Totals {
    std::int64_t cases = 0, with_warnings = 0, with_new_warnings = 0, with_changes = 0;
    std::int64_t with_new_notes = 0;
    std::int64_t failing = 0; // cases whose findings meet --fail-on
    std::int64_t unreadable = 0, refused = 0, crashed = 0, timed_out = 0;
    std::int64_t warnings = 0, allowed = 0, values_changed = 0;
    double seconds = 0;                          // the whole run, wall clock
    std::vector<std::size_t> unused_allow_lines; // allow-file lines that allowed nothing
    std::vector<CaseReport> failed_cases; // the cases that could not be checked, in path order
    std::int64_t errors() const { return unreadable + refused + crashed + timed_out; }
};
Totals totals_of(const std::vector<CaseReport>& reports, const FailOn& f, const AllowList& allow,
                 double seconds);

// 0 nothing met the condition, 1 a case's findings did, 2 a case could not be checked.
int exit_code(const Totals& t, const FailOn& f);

} // namespace tobrix::check
