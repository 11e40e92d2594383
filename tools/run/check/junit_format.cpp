// JUnit XML: one test case per case file. A case whose findings meet --fail-on is a failure that
// lists its warnings' lines; a case that could not be checked is an error.
#include <iomanip>
#include <sstream>

#include "run/check/check_format.h"
#include "run/check/xml_text.h"
#include "run/report_text.h"

namespace tobrix::check {

namespace {

std::string seconds_text(double s) {
    std::ostringstream o;
    o << std::fixed << std::setprecision(3) << s;
    return o.str();
}

std::string open_case(const CaseReport& r) {
    return "    <testcase classname=\"tobrix-run.check\" name=\"" + xml_attribute(r.path) +
           "\" time=\"" + seconds_text(r.seconds) + "\">\n";
}

// "GM081 message 2 (GMELCN H2O / (NA+ CL-), data set 1), allowed:" and the lines.
std::string warning_text(const engine::Warning& w, bool allowed) {
    std::string s = std::string(engine::short_name(w.routine)) + " message " +
                    std::to_string(w.number) + " (" + w.block;
    if (!w.sides.empty()) s += " " + engine::sides_label(w.sides);
    if (w.data_set) s += ", data set " + std::to_string(*w.data_set);
    s += std::string(")") + (allowed ? ", allowed" : "") + ":\n";
    for (const std::string& line : w.lines) s += line + "\n";
    return s;
}

class JunitFormat : public CheckFormat {
  public:
    using CheckFormat::CheckFormat;

    std::string part(const CaseReport& r, const engine::Result& result) const override {
        std::string new_ones, allowed;
        for (const engine::RoutineResult& rr : result.routines)
            for (const engine::Warning& w : rr.warnings) {
                if (!w.issued) continue;
                const bool ok = options_.allow->allows(w);
                (ok ? allowed : new_ones) += warning_text(w, ok);
            }
        std::string s = open_case(r);
        if (case_fails(r, options_.fail_on)) {
            std::string message;
            if (options_.fail_on.warnings && r.new_warnings() > 0)
                message = run::count_text(r.new_warnings(), "warning");
            if (options_.fail_on.changes && r.values_changed > 0)
                message += (message.empty() ? "" : ", ") +
                           run::count_text(r.values_changed, "value") + " changed";
            const char* type =
                options_.fail_on.warnings && r.new_warnings() > 0 ? "warnings" : "changes";
            s += "      <failure type=\"" + std::string(type) + "\" message=\"" +
                 xml_attribute(message) + "\">" + xml_text(new_ones) + "</failure>\n";
        }
        const std::string out = allowed + (case_fails(r, options_.fail_on) ? "" : new_ones);
        if (!out.empty()) s += "      <system-out>" + xml_text(out) + "</system-out>\n";
        return s + "    </testcase>\n";
    }

    std::string failed_part(const CaseReport& r) const override {
        return open_case(r) + "      <error type=\"" + outcome_name(r.outcome) + "\" message=\"" +
               xml_attribute(error_detail(r)) + "\">" + xml_text(r.error) + "</error>\n" +
               "    </testcase>\n";
    }

    std::string head(const Totals& t) const override {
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
