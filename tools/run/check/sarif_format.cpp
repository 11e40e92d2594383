// SARIF 2.1.0: one run of tobrix-run, one rule per message number (and one for changed values),
// one result per finding at its place in the case file. A finding that fails the check is an
// "error", one that does not a "warning"; an allowed one carries a suppression naming the allow
// line. A case that could not be checked is a notification of the run.
#include <cctype>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/safe_text.h"
#include "run/check/check_format.h"
#include "run/check/findings.h"

#ifndef TOBRIX_INFORMATION_URI
#define TOBRIX_INFORMATION_URI "https://example.org/tobrix"
#endif

namespace tobrix::check {

namespace {

using json = nlohmann::ordered_json;

std::string dumped(const json& j) {
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A path as a URI reference: every byte but unreserved ones and '/' percent-encoded.
std::string uri_of(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string s;
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~' || c == '/')
            s += c;
        else
            s += std::string("%") + kHex[u >> 4] + kHex[u & 15];
    }
    return s;
}

json location(const SourceSpot& at) {
    json artifact = {{"uri", uri_of(at.file)}};
    if (at.file.empty() || at.file[0] != '/') artifact["uriBaseId"] = "SRCROOT";
    return {{"physicalLocation",
             {{"artifactLocation", artifact},
              {"region", {{"startLine", at.line}, {"startColumn", at.column}}}}}};
}

std::size_t rule_index(const std::string& id) {
    const std::vector<Rule>& rules = finding_rules();
    for (std::size_t k = 0; k < rules.size(); ++k)
        if (rules[k].id == id) return k;
    return 0;
}

class SarifFormat : public CheckFormat {
  public:
    using CheckFormat::CheckFormat;

    std::string part(const CaseReport& r, const engine::Result& result) const override {
        std::string s;
        for (const Finding& f : findings_of(r.path, result, *options_.allow, options_.fail_on)) {
            json j = {{"ruleId", f.rule},
                      {"ruleIndex", rule_index(f.rule)},
                      {"level", f.fails                         ? "error"
                                : f.kind == Finding::Kind::Note ? "note"
                                                                : "warning"},
                      {"message", {{"text", engine::valid_utf8(f.headline()) + "."}}},
                      {"locations", json::array({location(f.at)})},
                      {"partialFingerprints", {{"tobrixFinding/v1", f.fingerprint}}}};
            if (f.allowed_by)
                j["suppressions"] = json::array(
                    {{{"kind", "external"},
                      {"justification", "Allowed by " + options_.allow->source() + " line " +
                                            std::to_string(f.allowed_by) + "."}}});
            s += (s.empty() ? "" : ",\n") + dumped(j);
        }
        return s;
    }

    // Cases that could not be checked are reported in the run's invocation, not as results of
    // a rule; their parts carry nothing.
    std::string failed_part(const CaseReport&) const override { return ""; }

    std::string head(const Totals&) const override {
        json rules = json::array();
        for (const Rule& r : finding_rules())
            rules.push_back({{"id", r.id},
                             {"name", pascal_case(r.name)},
                             {"shortDescription", {{"text", r.description}}},
                             {"fullDescription", {{"text", r.description}}},
                             {"helpUri", TOBRIX_INFORMATION_URI},
                             {"defaultConfiguration", {{"level", "warning"}}}});
        const json driver = {{"name", "tobrix-run"},
                             {"version", engine::tool_version()},
                             {"semanticVersion", engine::tool_version()},
                             {"informationUri", TOBRIX_INFORMATION_URI},
                             {"rules", rules}};
        const std::string d = dumped(driver);
        return "{\"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\", \"version\": "
               "\"2.1.0\", \"runs\": [{\"tool\": {\"driver\": " +
               d + "},\n\"results\": [\n";
    }
    std::string separator() const override { return ",\n"; }
    std::string tail(const Totals& t) const override {
        json invocation = {{"executionSuccessful", !(options_.fail_on.errors && t.errors() > 0)}};
        if (!t.failed_cases.empty()) {
            json notes = json::array();
            for (const CaseReport& r : t.failed_cases)
                notes.push_back({{"level", options_.fail_on.errors ? "error" : "warning"},
                                 {"message", {{"text", engine::valid_utf8(r.error)}}},
                                 {"locations", json::array({location(error_spot(r))})}});
            invocation["toolExecutionNotifications"] = notes;
        }
        return "\n],\n\"invocations\": [" + dumped(invocation) +
               "],\n\"originalUriBaseIds\": {\"SRCROOT\": {\"uri\": \"" + root_uri() + "\"}}}]}\n";
    }

  private:
    static std::string pascal_case(const std::string& name) {
        std::string s;
        bool up = true;
        for (const char c : name) {
            if (c == '-') {
                up = true;
                continue;
            }
            s += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            up = false;
        }
        return s;
    }
    // The working directory, which relative case paths start from, as a file URI ending in '/'.
    static std::string root_uri() {
        std::error_code ec;
        std::string cwd = std::filesystem::current_path(ec).string();
        if (ec) return "file:///";
        if (cwd.empty() || cwd.back() != '/') cwd += '/';
        return "file://" + uri_of(cwd);
    }
};

} // namespace

std::unique_ptr<CheckFormat> make_sarif_format(const FormatOptions& options) {
    return std::make_unique<SarifFormat>(options);
}

} // namespace tobrix::check
