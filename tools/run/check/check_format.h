// The check's output formats. Each renders, for one case, the part of the output that belongs to
// it (in the child that ran the case, from the engine's result), and then the whole document
// from the parts in path order and the totals.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/result.h"
#include "run/check/allow_list.h"
#include "run/check/case_report.h"
#include "run/check/verdict.h"

namespace tobrix::check {

struct FormatOptions {
    const AllowList* allow;
    FailOn fail_on;
    bool pair_rows = false; // CSV: one row per pair instead of one per warning
    bool quiet = false;     // text: failing cases and the summary only
    bool color = false;     // text: the FAIL marker and warning heads in colour
};

// The output is head(), then the parts in path order with separator() between them, then tail().
class CheckFormat {
  public:
    explicit CheckFormat(const FormatOptions& options) : options_(options) {}
    virtual ~CheckFormat() = default;
    // The part of a case that ran.
    virtual std::string part(const CaseReport& report, const engine::Result& result) const = 0;
    // The part of a case that could not be checked (report.error says why).
    virtual std::string failed_part(const CaseReport& report) const = 0;
    virtual std::string head(const Totals&) const { return ""; }
    virtual std::string separator() const { return ""; }
    virtual std::string tail(const Totals&) const { return ""; }

  protected:
    FormatOptions options_;
};

// The names of the formats, in the order --help lists them.
const std::vector<std::string>& format_names();
// One of format_names(); nullptr for any other name.
std::unique_ptr<CheckFormat> make_format(const std::string& name, const FormatOptions& options);

// A failed case's error without the leading "PATH: " that names the file again.
std::string error_detail(const CaseReport& r);

std::unique_ptr<CheckFormat> make_text_format(const FormatOptions& options);
std::unique_ptr<CheckFormat> make_json_format(const FormatOptions& options);
std::unique_ptr<CheckFormat> make_junit_format(const FormatOptions& options);
std::unique_ptr<CheckFormat> make_csv_format(const FormatOptions& options);
std::unique_ptr<CheckFormat> make_github_format(const FormatOptions& options);
std::unique_ptr<CheckFormat> make_gitlab_format(const FormatOptions& options);
std::unique_ptr<CheckFormat> make_sarif_format(const FormatOptions& options);

} // namespace tobrix::check
