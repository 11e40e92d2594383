// A case: the host state that tobrix-run lays out and the routines it runs, read from JSON.
// Everything is checked here, sizes included, so that laying out never fails and the library
// always gets a host state that keeps the host's guarantees.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "blocks.h"
#include "routines.h"

namespace tobrix::run {

// A case that cannot be run: where in the file, and what is wrong.
struct BadInput {
    std::string path; // JSON path, "$.blocks.GMELCN[2].pair[1]"; empty for malformed JSON
    std::string what;
};

// Which warnings the message gate lets through.
struct GatePolicy {
    enum class Kind { Yes, No, Numbers } kind = Kind::Yes;
    std::vector<std::int64_t> numbers; // message numbers answered yes (Kind::Numbers)
};

struct CaseComponent {
    std::string id;
    double charge;
};

struct Case {
    std::string title;
    std::vector<CaseComponent> components;
    Counts counts;
    Names names;
    double marker;
    double tolerance;
    std::int64_t mode = 0;
    std::map<std::int64_t, std::int64_t> switches; // KEL_DBGOUT word -> value
    std::int64_t designated = 0;                   // component number from 1, 0 for none
    char delimiter = '"';
    GatePolicy gate;
    std::map<std::int64_t, std::vector<double>> blocks; // every block laid out, by slot
    std::vector<const RoutineInfo*> routines;
};

// Parses and checks a case; throws BadInput.
Case parse_case(std::string_view text);

// "yes", "no" or a comma-separated list of message numbers; throws BadInput.
GatePolicy parse_gate(std::string_view text);

// The number of store words the case's blocks need, guard words included.
__int128 store_words_needed(const Case& c);

} // namespace tobrix::run
