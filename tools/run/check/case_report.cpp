/*
 * Boils an engine result down to the counts of a CaseReport, and turns that report and the
 * rendered parts into bytes and back. encode() and decode() are two halves of one format: the ten
 * counts travel as a bare array, so a change to their order or number must be made in both. The
 * path is not part of the message, so whoever decodes it has to set the path.
 */
#include "run/check/case_report.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace tobrix::check {

CaseReport report_of(const std::string& path, const engine::Result& result,
                     const AllowList& allow) {
    CaseReport r;
    r.path = path;
    r.values_changed = result.summary.values_changed;
    for (const engine::CaseComponent& c : result.components) r.components.push_back(c.id);
    // A set gives each line once and in ascending order, however many warnings it allowed.
    std::set<std::size_t> used;
    for (const engine::RoutineResult& rr : result.routines) {
        r.routines.push_back(rr.name);
        for (const engine::Warning& w : rr.warnings) {
            // A warning the gate held back is not looked up, so it neither counts as allowed nor
            // marks an allow line as used.
            if (!w.issued) {
                ++r.not_issued;
                continue;
            }
            ++r.warnings;
            // Line numbers start at 1, so 0 means no entry allows the warning.
            if (const std::size_t line = allow.allowing_line(w, path)) {
                ++r.allowed;
                used.insert(line);
            }
        }
        for (const engine::Pair& p : rr.pairs)
            switch (engine::provenance_info(p.provenance).bucket) {
            case engine::PairBucket::Filled:
                ++r.filled;
                break;
            case engine::PairBucket::Mirrored:
                ++r.mirrored;
                break;
            case engine::PairBucket::Estimated:
                ++r.estimated;
                break;
            case engine::PairBucket::Differ:
                ++r.differ;
                break;
            case engine::PairBucket::None:
                break;
            }
    }
    for (const engine::Note& n : result.notes) {
        ++r.notes;
        // Notes share the `used` set with warnings but have their own counts, so allowing a note
        // does not lower new_warnings().
        if (const std::size_t line = allow.allowing_line(n, path)) {
            ++r.notes_allowed;
            used.insert(line);
        }
    }
    r.allow_lines_used.assign(used.begin(), used.end());
    return r;
}

std::string encode(const CaseReport& r, const std::vector<std::string>& parts) {
    const nlohmann::json j = {{"outcome", static_cast<int>(r.outcome)},
                              {"error", r.error},
                              {"seconds", r.seconds},
                              {"routines", r.routines},
                              {"counts",
                               {r.warnings, r.allowed, r.not_issued, r.values_changed, r.filled,
                                r.mirrored, r.estimated, r.differ, r.notes, r.notes_allowed}},
                              {"allow_lines_used", r.allow_lines_used},
                              {"components", r.components},
                              {"parts", parts}};
    const std::vector<std::uint8_t> bytes = nlohmann::json::to_cbor(j);
    return std::string(bytes.begin(), bytes.end());
}

// The fields are filled one by one, so after a throw the report may be half new and half old, and
// the caller must discard it.
void decode(const std::string& bytes, CaseReport& r, std::vector<std::string>& parts) {
    try {
        const nlohmann::json j = nlohmann::json::from_cbor(bytes);
        const int outcome = j.at("outcome").get<int>();
        // Checked before the cast, with TimedOut as the upper bound: an outcome added after it
        // would be refused here.
        if (outcome < 0 || outcome > static_cast<int>(Outcome::TimedOut))
            throw std::runtime_error("unknown outcome");
        r.outcome = static_cast<Outcome>(outcome);
        r.error = j.at("error").get<std::string>();
        r.seconds = j.at("seconds").get<double>();
        r.routines = j.at("routines").get<std::vector<std::string>>();
        const auto counts = j.at("counts").get<std::vector<std::int64_t>>();
        // Makes the fixed indexes 0 to 9 below valid.
        if (counts.size() != 10) throw std::runtime_error("wrong number of counts");
        r.warnings = counts[0];
        r.allowed = counts[1];
        r.not_issued = counts[2];
        r.values_changed = counts[3];
        r.filled = counts[4];
        r.mirrored = counts[5];
        r.estimated = counts[6];
        r.differ = counts[7];
        r.notes = counts[8];
        r.notes_allowed = counts[9];
        r.allow_lines_used = j.at("allow_lines_used").get<std::vector<std::size_t>>();
        r.components = j.at("components").get<std::vector<std::string>>();
        parts = j.at("parts").get<std::vector<std::string>>();
    } catch (const nlohmann::json::exception& e) {
        // The library's exceptions do not derive from std::runtime_error, the one type callers are
        // told to catch.
        throw std::runtime_error(std::string("malformed result from the child: ") + e.what());
    }
}

} // namespace tobrix::check
