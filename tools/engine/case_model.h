// A case, read and checked: the host state that the engine lays out and the routines it runs.
// Everything is checked when the case is read, sizes included, so that laying out never fails and
// the library always gets a host state that keeps the host's guarantees.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/blocks.h"
#include "engine/catalogue.h"
#include "engine/source_location.h"

namespace tobrix::engine {

// The fields of a case file. "$schema" names the schema a case follows, for editors; the reader
// takes it as text and ignores it.
inline constexpr std::string_view kCaseFields[] = {
    "$schema", "title",    "description", "components", "data_sets", "marker", "tolerance",
    "mode",    "switches", "designated",  "delimiter",  "gate",      "blocks", "routines"};

// What a case may hold: data sets, characters of a component ID (printable, no blanks), the
// highest debug-switch word, message numbers from 1.
inline constexpr std::int64_t kMaxDataSets = 100000;
inline constexpr std::size_t kMaxIdLength = 8;
inline constexpr std::int64_t kMaxSwitchWord = 127;
inline constexpr std::int64_t kMessageNumbers = 8;

// Which warnings the message gate lets through.
struct GatePolicy {
    enum class Kind { Yes, No, Numbers } kind = Kind::Yes;
    std::vector<std::int64_t> numbers; // message numbers answered yes (Kind::Numbers), 1 to 8
    bool says_yes(std::int64_t number) const;
};

struct CaseComponent {
    std::string id;
    double charge;
    SourceLocation where{}, charge_at{}; // the component's entry and its charge in the case file
};

// Which words of a block the case typed, and where: a word the case left out, or gave as
// "default", is not typed.
struct TypedWords {
    std::vector<bool> typed; // one per word of the block
    // One per word: where the case wrote it, typed or not (a placeholder of a matrix, say);
    // unknown for a word it left out; empty for text that no user wrote.
    std::vector<SourceLocation> where;
    bool flat = false; // given in the slot form, every word in store order
    std::map<std::int64_t, std::string> sources; // word -> "source" of the entry that gave it
    bool at(std::int64_t e) const { return typed[static_cast<std::size_t>(e)]; }
    SourceLocation location(std::int64_t e) const {
        return where.empty() ? SourceLocation{} : where[static_cast<std::size_t>(e)];
    }
};

struct Case {
    std::string source;      // where the case came from: a file name, "-", "built-in example (...)"
    std::string title;       // may be empty
    std::string description; // may be empty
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
    std::map<std::int64_t, TypedWords> typed;           // every block the case gives, by slot
    std::vector<const RoutineInfo*> routines;
};

// The store words a case may need when read_case is given no smaller limit: the emulator's store
// less its reserved start.
std::int64_t store_limit();

struct ReadOptions {
    // A case whose blocks need more store words is refused (0: store_limit()).
    std::int64_t store_limit = 0;
    // The text is the user's own, so errors and findings name its lines and columns; false for
    // text a front end made (the Python module's values), which no user could look up.
    bool locate = true;
};

// Reads and checks a case; `source` names it in errors. Throws BadInput.
Case read_case(std::string_view text, const std::string& source, const ReadOptions& options = {});

// "yes", "no" or a comma-separated list of message numbers 1 to 8; throws BadInput with the
// source "--gate".
GatePolicy parse_gate(std::string_view text);

// The number of store words the case's blocks need, guard words included.
__int128 store_words_needed(const Case& c);

} // namespace tobrix::engine
