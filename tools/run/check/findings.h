// The findings of a case that ran, as every check format lists them: one per issued warning and,
// when --fail-on changes, one per changed parameter value, each located in the case file and
// saying whether the allow file allows it. The formats only draw these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/result.h"
#include "run/check/allow_list.h"
#include "run/check/case_report.h"
#include "run/check/verdict.h"

namespace tobrix::check {

// Where in a case file a finding's value is, lines and columns from 1.
struct SourceSpot {
    std::string file;
    std::int64_t line = 1, column = 1;
};
// "db/x.json:12:7".
std::string spot_text(const SourceSpot& s);

// Where the error of a case that could not be checked is: its line and column when the error
// names them ("PATH:LINE:COL: ..."), else the file's start.
SourceSpot error_spot(const CaseReport& r);
// The error without the path, line and column that error_spot() gives.
std::string error_message(const CaseReport& r);

struct Finding {
    enum class Kind { Warning, Note, Change } kind = Kind::Warning;
    std::string routine;     // "GM081"; "*" for a note about the case alone
    std::int64_t number = 0; // message number (warnings)
    std::string note_kind;   // "conflict" (notes)
    std::string rule;        // "message-4", the same for every case; "changed-value" for a change
    std::string subject;     // "GMELCN H2O / (NA+ CL-), data set 1"
    std::string pair;        // "H2O / (NA+ CL-)": the pair as an allow line names it; may be empty
    std::string summary;     // one line: "the two directions differ: 0.2 and 0.25"
    std::vector<std::string> lines; // the warning's lines as printed (warnings)
    SourceSpot at;
    // 32 hex digits from the file, routine, rule and subject (and which of several alike it is):
    // the same finding has the same one in every run, wherever its line moves.
    std::string fingerprint;
    std::size_t allowed_by = 0; // the allow line that allows it, 0 for none
    bool fails = false;         // it fails the check under --fail-on

    // How a CI system should weigh it: it fails the check; it is for information only (allowed,
    // or a note that does not fail); or it is a warning nobody has allowed.
    enum class Weight { Fails, Information, Warning };
    Weight weight() const;

    // "GM081 4", "GM081 conflict" for a note, or "GM081 changed" for a change.
    std::string head() const;
    // "GM081 4 H2O / (NA+ CL-)": the allow line that would allow it (warnings and notes).
    std::string allow_entry() const;
    // "GMELCN H2O / (NA+ CL-), data set 1: the two directions differ: 0.2 and 0.25".
    std::string detail() const;
    // "GM081 4: GMELCN H2O / (NA+ CL-), data set 1: the two directions differ: 0.2 and 0.25".
    std::string headline() const;
};

// A format's word for each weight ("error", "notice", "warning" in a workflow command).
constexpr const char* weighed(Finding::Weight w, const char* fails, const char* information,
                              const char* warning) {
    return w == Finding::Weight::Fails         ? fails
           : w == Finding::Weight::Information ? information
                                               : warning;
}

// Warnings first, in the order the routines offered them, then the engine's notes, then the
// changes (only when `fail_on` asks for them).
std::vector<Finding> findings_of(const std::string& path, const engine::Result& result,
                                 const AllowList& allow, const FailOn& fail_on);

// 32 hex digits that stand for `identity`.
std::string fingerprint_of(std::string_view identity);

// The rules findings belong to, in a fixed order.
struct Rule {
    std::string id, name, description;
};
const std::vector<Rule>& finding_rules();
// The name of the rule `id` ("asymmetric-molecule-electrolyte").
const std::string& rule_name(const std::string& id);

} // namespace tobrix::check
