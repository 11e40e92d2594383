// What differs between two parameter sets: their components and settings, the values of their
// blocks (as given, or as the routines left them), and per routine the pairs' kept values and
// provenance and the warnings, and the engine's notes. Elements and pairs are matched by component
// IDs, never by position, so two cases that list the same components in another order differ in
// nothing the order does not change. The formats (text, JSON, Markdown) only draw this list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/case_model.h"
#include "engine/result.h"

namespace tobrix::run {

struct Difference {
    std::string section; // "case", "values", or the routine: "TOBRIX_GM081"
    std::string kind;    // "component", "setting", "routines", "value", "pair", "warning", "note"
    std::string block;   // the block as reports name it ("GMELCN", "NRTL(3)"); empty for the case
    std::vector<engine::Side> sides;
    std::optional<std::int64_t> data_set;
    std::string subject; // what else names it: "data_sets", "K+", "message 4"
    // The two sides' states; nullopt where A or B has no such thing. Values are kept as values
    // (value rows), everything else as the reports' text.
    bool values = false;
    std::optional<engine::Value> a_value, b_value;
    std::optional<std::string> a, b;
};

struct DiffInput {
    std::string path;
    const engine::Case* c;
    const engine::Result* result;
};

struct CaseDiff {
    std::string a_path, b_path;
    bool after; // values compared as the routines left them
    std::vector<Difference> differences;
};

// Compares A with B. `after`: the final blocks instead of the blocks as the cases give them.
CaseDiff diff_cases(const DiffInput& a, const DiffInput& b, bool after);

} // namespace tobrix::run
