// A GitLab Code Quality report: a JSON array with one issue per finding (description,
// check_name, fingerprint, severity, location.path, location.lines.begin). A finding that fails
// the check is "major", one that does not "minor", an allowed one "info"; a case that could not
// be checked is "critical".
#include <nlohmann/json.hpp>

#include "engine/safe_text.h"
#include "run/check/check_format.h"
#include "run/check/findings.h"

namespace tobrix::check {

namespace {

using json = nlohmann::ordered_json;

json issue(const std::string& description, const std::string& check_name,
           const std::string& fingerprint, const char* severity, const SourceSpot& at) {
    return {{"description", engine::valid_utf8(description)},
            {"check_name", check_name},
            {"fingerprint", fingerprint},
            {"severity", severity},
            {"location", {{"path", engine::valid_utf8(at.file)}, {"lines", {{"begin", at.line}}}}}};
}

class GitlabFormat : public CheckFormat {
  public:
    using CheckFormat::CheckFormat;

    std::string part(const CaseReport& r, const engine::Result& result) const override {
        std::string s;
        for (const Finding& f : findings_of(r.path, result, *options_.allow, options_.fail_on)) {
            const char* severity = weighed(f.weight(), "major", "info", "minor");
            s += (s.empty() ? "" : ",\n") +
                 issue(f.headline(), rule_name(f.rule), f.fingerprint, severity, f.at)
                     .dump(-1, ' ', false, json::error_handler_t::replace);
        }
        return s;
    }

    std::string failed_part(const CaseReport& r) const override {
        // One such issue per case file: its path and outcome name it.
        const std::string fingerprint = r.path + '\0' + outcome_name(r.outcome);
        return issue(r.error, outcome_name(r.outcome), fingerprint_of(fingerprint),
                     options_.fail_on.errors ? "critical" : "minor", error_spot(r))
            .dump(-1, ' ', false, json::error_handler_t::replace);
    }

    std::string head(const Totals&) const override { return "[\n"; }
    std::string separator() const override { return ",\n"; }
    std::string tail(const Totals&) const override { return "\n]\n"; }
};

} // namespace

std::unique_ptr<CheckFormat> make_gitlab_format(const FormatOptions& options) {
    return std::make_unique<GitlabFormat>(options);
}

} // namespace tobrix::check
