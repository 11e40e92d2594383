// Runs a laid-out case through the library's routines and tells what the host saw: the warnings,
// every word that changed, where each pair's kept value came from, and a summary per routine.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "case_file.h"
#include "library.h"

namespace tobrix::run {

struct Warning {
    std::string identifier; // the routine identifier passed to the gate
    std::int64_t number, cls;
    bool issued;                    // the gate said yes and the lines were printed
    std::vector<std::string> lines; // as printed, trailing blanks trimmed
};

struct WordChange {
    std::string area;          // "KEL_PLEX", "WUXA_PPSCLR", ...
    std::int64_t index;        // word in that area
    std::int64_t slot = -1;    // block the word lies in, -1 for none
    std::int64_t element = -1; // element in that block
    std::string block;         // "GMELCN", "slot 188", "WUXA_PPSCLR"
    std::string item;          // "H2O-(NA+ CL-)", "size cell NM", "element 4"
    std::int64_t data_set = 0; // from 1, 0 for none
    std::int64_t before, after;
    bool real; // the words hold reals (else integers)
    std::string provenance;
};

struct PairOutcome {
    std::string block, label;
    std::int64_t data_set;
    double first, second, kept; // the examined direction before, its counterpart before, after
    std::string provenance;
    bool left_at_default;
};

struct SiblingCall {
    std::int64_t mode;
    bool host_count_cell;           // the N argument was the host's own count cell
    std::string charge, three, one; // where the three sections start
};

struct RoutineRun {
    std::string name;
    bool skipped = false; // the library lacks it (built-in example only)
    std::vector<Warning> warnings;
    std::vector<WordChange> changes;
    std::vector<PairOutcome> pairs;
    std::vector<SiblingCall> sibling_calls;
    std::int64_t values_changed = 0; // store words
};

struct Run {
    std::string source;
    const Case* c;
    std::vector<RoutineRun> routines;
};

// Lays out and runs `c`. Routines the library lacks throw LoadFailure, or are skipped when
// `skip_missing` is set.
Run run_case(const Case& c, const Library& library, const std::string& source, bool skip_missing);

void print_text(const Run& run, std::ostream& out);
nlohmann::json to_json(const Run& run);

// A value as a reader sees it: "missing" for the marker, at least four decimals, shortest
// round-trip digits otherwise.
std::string format_value(double v, double marker);

} // namespace tobrix::run
