// GitHub Actions workflow commands, one per finding, which the runner turns into annotations on
// the case file's line:
//   ::error file=db/x.json,line=1,col=1,title=GM081 4 (asymmetric-molecule-electrolyte)::...
// A finding that fails the check is an error, one that does not a warning, an allowed one a
// notice; a case that could not be checked is an error at its first line.
#include "engine/safe_text.h"
#include "run/check/check_format.h"
#include "run/check/findings.h"

namespace tobrix::check {

namespace {

// The runner splits a command at line ends and reads '%' as an escape; in a property ',' and ':'
// end the value too.
std::string data_escaped(const std::string& text) {
    std::string s;
    for (const char c : engine::escape_controls_in_lines(text)) {
        if (c == '%')
            s += "%25";
        else if (c == '\r')
            s += "%0D";
        else if (c == '\n')
            s += "%0A";
        else
            s += c;
    }
    return s;
}

std::string property_escaped(const std::string& text) {
    std::string s;
    for (const char c : data_escaped(text)) {
        if (c == ':')
            s += "%3A";
        else if (c == ',')
            s += "%2C";
        else
            s += c;
    }
    return s;
}

std::string command(const char* level, const SourceSpot& at, const std::string& title,
                    const std::string& message) {
    return std::string("::") + level + " file=" + property_escaped(at.file) +
           ",line=" + std::to_string(at.line) + ",col=" + std::to_string(at.column) +
           ",title=" + property_escaped(title) + "::" + data_escaped(message) + "\n";
}

class GithubFormat : public CheckFormat {
  public:
    using CheckFormat::CheckFormat;

    std::string part(const CaseReport& r, const engine::Result& result) const override {
        std::string s;
        for (const Finding& f : findings_of(r.path, result, *options_.allow, options_.fail_on)) {
            const char* level = weighed(f.weight(), "error", "notice", "warning");
            std::string message = f.headline();
            for (const std::string& line : f.lines) message += "\n" + line;
            if (f.allowed_by)
                message += "\nallowed by " + options_.allow->source() + " line " +
                           std::to_string(f.allowed_by);
            s += command(level, f.at, f.head() + " " + rule_name(f.rule), message);
        }
        return s;
    }

    std::string failed_part(const CaseReport& r) const override {
        return command(options_.fail_on.errors ? "error" : "warning", error_spot(r),
                       std::string("tobrix-run check: ") + outcome_name(r.outcome),
                       error_message(r));
    }
};

} // namespace

std::unique_ptr<CheckFormat> make_github_format(const FormatOptions& options) {
    return std::make_unique<GithubFormat>(options);
}

} // namespace tobrix::check
