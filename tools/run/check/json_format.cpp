// {"format": 1, "tool": ..., "cases": [one entry per case, each with the single-case document of
// tobrix-run --json in "result"], "summary": {...}}. Each case is one line.
#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/safe_text.h"
#include "run/check/check_format.h"
#include "run/json_report.h"

namespace tobrix::check {

namespace {

using json = nlohmann::ordered_json;

// Builds the object for one case, with the same keys whether it ran or not; ordered_json keeps
// them in the order written here. The path and the error go through valid_utf8 because dump()
// throws on a string that is not UTF-8.
json entry(const CaseReport& r, json result) {
    return {{"path", engine::valid_utf8(r.path)},
            {"outcome", outcome_name(r.outcome)},
            {"error", r.failed() ? json(engine::valid_utf8(r.error)) : json(nullptr)},
            {"seconds", r.seconds},
            {"warnings", r.warnings},
            {"allowed", r.allowed},
            {"not_issued", r.not_issued},
            {"values_changed", r.values_changed},
            {"pairs",
             {{"filled", r.filled},
              {"mirrored", r.mirrored},
              {"estimated", r.estimated},
              {"directions_differ", r.differ}}},
            {"result", std::move(result)}};
}

// The pieces are plain text that forms one JSON document when joined as head, the parts with the
// separator between them, then tail.
class JsonFormat : public CheckFormat {
  public:
    using CheckFormat::CheckFormat;

    // Adds a flag to each warning in the document from to_json. The indexes k and i come from
    // `result`, so to_json must keep the order of its routines and warnings; indexing past an
    // array's end here would append elements instead of failing.
    std::string part(const CaseReport& r, const engine::Result& result) const override {
        json doc = run::to_json(result);
        // Each warning says whether the allow file allows it.
        for (std::size_t k = 0; k < result.routines.size(); ++k) {
            const auto& warnings = result.routines[k].warnings;
            for (std::size_t i = 0; i < warnings.size(); ++i)
                doc["routines"][k]["warnings"][i]["allowed"] =
                    options_.allow->allows(warnings[i], r.path);
        }
        // dump() without an indent adds no line breaks, and one inside a string is escaped, so the
        // entry stays on one line.
        return entry(r, std::move(doc)).dump();
    }

    // nullptr becomes a JSON null, so the "result" key is still there.
    std::string failed_part(const CaseReport& r) const override { return entry(r, nullptr).dump(); }

    std::string head(const Totals&) const override {
        return "{\"format\": " + std::to_string(run::kJsonFormat) + ", \"tool\": " +
               json{{"name", "tobrix-run"}, {"version", engine::tool_version()}}.dump() +
               ", \"command\": \"check\",\n\"cases\": [\n";
    }
    std::string separator() const override { return ",\n"; }
    // The leading line break ends the last entry's line; with no entries the array holds just
    // white space, which is still valid JSON.
    std::string tail(const Totals& t) const override {
        const json summary = {{"cases", t.cases},
                              {"with_warnings", t.with_warnings},
                              {"with_new_warnings", t.with_new_warnings},
                              {"with_new_notes", t.with_new_notes},
                              {"with_changes", t.with_changes},
                              {"failing", t.failing},
                              {"refused", t.refused},
                              {"unreadable", t.unreadable},
                              {"crashed", t.crashed},
                              {"timed_out", t.timed_out},
                              {"warnings", t.warnings},
                              {"allowed", t.allowed},
                              {"values_changed", t.values_changed},
                              {"unused_allow_lines", t.unused_allow_lines},
                              {"seconds", t.seconds},
                              {"exit_code", exit_code(t, options_.fail_on)}};
        return "\n],\n\"summary\": " + summary.dump() + "}\n";
    }
};

} // namespace

std::unique_ptr<CheckFormat> make_json_format(const FormatOptions& options) {
    return std::make_unique<JsonFormat>(options);
}

} // namespace tobrix::check
