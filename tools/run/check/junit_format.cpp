// JUnit XML: one test case per case file, named by its file name, its class the directory, its
// file and line attributes where its first finding is. A case whose findings meet --fail-on is a
// failure whose message names them (routine, message number, pair) and whose text lists each at
// its place in the case file; a case that could not be checked is an error.
#include <iomanip>
#include <sstream>

#include "run/check/check_format.h"
#include "run/check/findings.h"
#include "run/markup_text.h"

namespace tobrix::check {

namespace {

using run::xml_attribute;
using run::xml_text;

// The message names this many findings, and counts the rest.
constexpr std::size_t kNamedInMessage = 3;

std::string seconds_text(double s) {
    std::ostringstream o;
    o << std::fixed << std::setprecision(3) << s;
    return o.str();
}

std::string open_case(const CaseReport& r, std::int64_t line) {
    const std::size_t slash = r.path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : r.path.substr(0, slash);
    const std::string name = slash == std::string::npos ? r.path : r.path.substr(slash + 1);
    return "    <testcase classname=\"" + xml_attribute(dir.empty() ? "/" : dir) + "\" name=\"" +
           xml_attribute(name) + "\" file=\"" + xml_attribute(r.path) + "\" line=\"" +
           std::to_string(line) + "\" time=\"" + seconds_text(r.seconds) + "\">\n";
}

// "db/x.json:1:1: GM081 4: GMELCN H2O / (NA+ CL-), data set 1: ..., allowed:" and the lines.
std::string finding_text(const Finding& f) {
    std::string s = spot_text(f.at) + ": " + f.headline() + (f.allowed_by ? ", allowed" : "");
    s += f.lines.empty() ? "\n" : ":\n";
    for (const std::string& line : f.lines) s += line + "\n";
    return s;
}

class JunitFormat : public CheckFormat {
  public:
    using CheckFormat::CheckFormat;

    std::string part(const CaseReport& r, const engine::Result& result) const override {
        const std::vector<Finding> findings =
            findings_of(r.path, result, *options_.allow, options_.fail_on);
        std::string failing, other, message;
        std::size_t named = 0, unnamed = 0;
        std::int64_t line = 0;
        for (const Finding& f : findings) {
            if (!f.fails) {
                other += finding_text(f);
                continue;
            }
            failing += finding_text(f);
            if (line == 0) line = f.at.line;
            if (named == kNamedInMessage) {
                ++unnamed;
                continue;
            }
            message += (named++ ? "; " : "") + f.head() + " " + f.subject;
        }
        if (unnamed > 0) message += "; and " + std::to_string(unnamed) + " more";
        std::string s = open_case(r, line ? line : 1);
        if (!failing.empty()) {
            const FailOn& on = options_.fail_on;
            const char* type = on.warnings && r.new_warnings() > 0 ? "warnings"
                               : on.notes && r.new_notes() > 0     ? "notes"
                                                                   : "changes";
            s += "      <failure type=\"" + std::string(type) + "\" message=\"" +
                 xml_attribute(message) + "\">" + xml_text(failing) + "</failure>\n";
        }
        if (!other.empty()) s += "      <system-out>" + xml_text(other) + "</system-out>\n";
        return s + "    </testcase>\n";
    }

    std::string failed_part(const CaseReport& r) const override {
        return open_case(r, error_spot(r).line) + "      <error type=\"" + outcome_name(r.outcome) +
               "\" message=\"" + xml_attribute(error_detail(r)) + "\">" + xml_text(r.error) +
               "</error>\n" + "    </testcase>\n";
    }

    std::string head(const Totals& t) const override {
        // Failing cases and those that could not be checked are counted apart, as failures and
        // errors. The same attributes serve both elements because there is just one suite.
        const std::string counts = "tests=\"" + std::to_string(t.cases) + "\" failures=\"" +
                                   std::to_string(t.failing) + "\" errors=\"" +
                                   std::to_string(t.errors()) + "\" time=\"" +
                                   seconds_text(t.seconds) + "\"";
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<testsuites name=\"tobrix-run check\" " +
               counts + ">\n  <testsuite name=\"tobrix-run check\" " + counts + " skipped=\"0\">\n";
    }
    std::string tail(const Totals&) const override { return "  </testsuite>\n</testsuites>\n"; }
};

} // namespace

std::unique_ptr<CheckFormat> make_junit_format(const FormatOptions& options) {
    return std::make_unique<JunitFormat>(options);
}

} // namespace tobrix::check
