// One case as the check reports it: how it ended and what it drew, counted from the engine's
// result. The renderers print these counts; the result itself, when the case ran, is rendered in
// the child process that ran it (see check_command.cpp), so only this report and the rendered part
// travel back to the parent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/result.h"
#include "run/check/allow_list.h"

namespace tobrix::check {

enum class Outcome {
    Checked,    // "checked": the case ran
    Unreadable, // "unreadable": the path cannot be read (or does not exist)
    Refused,    // "refused": the case file is not a case tobrix-run runs (its exit-2 message)
    Crashed,    // "crashed": the child running it died
    TimedOut,   // "timeout": it ran longer than --timeout
};

struct CaseReport {
    std::string path;
    Outcome outcome = Outcome::Checked;
    std::string error; // one line for every outcome but Checked: what tobrix-run would print
    double seconds = 0;
    std::vector<std::string> routines; // "TOBRIX_GM081", in the case's order
    std::int64_t warnings = 0;         // warnings issued (the gate said yes)
    std::int64_t allowed = 0;          // of those, allowed by the allow file
    std::int64_t not_issued = 0;       // offered, and refused by the case's gate
    std::int64_t values_changed = 0;   // store words
    std::int64_t filled = 0;           // pairs filled from a default, per-component value or 0.1
    std::int64_t mirrored = 0;         // pairs taken from the other direction or permutation
    std::int64_t estimated = 0;        // pairs estimated
    std::int64_t differ = 0;           // pairs whose directions still differ
    std::int64_t notes = 0;            // the engine's notes about the case
    std::int64_t notes_allowed = 0;    // of those, allowed by the allow file
    std::vector<std::size_t> allow_lines_used;
    std::vector<std::string> components; // the case's component IDs, to check the allow file's

    bool failed() const { return outcome != Outcome::Checked; }
    std::int64_t new_warnings() const { return warnings - allowed; }
    std::int64_t new_notes() const { return notes - notes_allowed; }
};

// The report of a case that ran.
CaseReport report_of(const std::string& path, const engine::Result& result, const AllowList& allow);

// What travels through the pipe from the child: the report and the rendered parts, one for each
// output.
std::string encode(const CaseReport& report, const std::vector<std::string>& parts);
// Throws std::runtime_error on a truncated or malformed message.
void decode(const std::string& bytes, CaseReport& report, std::vector<std::string>& parts);

} // namespace tobrix::check
