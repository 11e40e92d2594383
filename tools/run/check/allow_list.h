// The warnings a parameter database expects, read from an allow file. One warning a line:
//
//   # [path glob:] routine  message  pair
//   GM081      2        H2O / (NA+ CL-)
//   GM051E     8        *
//   db/amines/*: GM081 4 MEOH / (K+ CL-)
//
// The routine with or without its TOBRIX_ prefix, in any letter case (`*` for any routine, and
// for notes about the case alone); the message number (1 to 8) or a note kind ("conflict"); the
// pair as the reports name it, first direction first, its component IDs exactly as the
// case spells them, or `*` for any pair. An entry that starts with a glob and ": " applies only to
// the case files whose path (as the check names it) matches the glob (`*` matches any characters,
// `/` included; see path_glob.h). Blank lines and text from `#` on are ignored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/result.h"
#include "run/check/path_glob.h"

namespace tobrix::check {

class AllowList {
  public:
    AllowList() = default;
    // Throws engine::BadInput naming the file, line and column.
    static AllowList read(const std::string& path);
    static AllowList parse(std::string_view text, const std::string& source);

    // The number (from 1) of the first line that allows `w` in the case file `path`, or 0.
    std::size_t allowing_line(const engine::Warning& w, const std::string& path) const;
    bool allows(const engine::Warning& w, const std::string& path) const {
        return allowing_line(w, path) != 0;
    }
    // The same for a note of the engine, named by its kind in place of a message number.
    std::size_t allowing_line(const engine::Note& n, const std::string& path) const;

    // What is wrong with the component IDs of the entries, given the component IDs of every case
    // checked: one line ("FILE:LINE:COL: ...") for each ID that no case the entry applies to has.
    std::vector<std::string> unknown_components(
        const std::vector<std::pair<std::string, std::vector<std::string>>>& case_components) const;

    bool empty() const { return entries_.empty(); }
    // The line numbers of all entries, in file order.
    std::vector<std::size_t> lines() const;
    const std::string& source() const { return source_; }

  private:
    struct Named {
        std::string id;
        std::size_t column;
    };
    struct Entry {
        std::size_t line;
        std::string glob;       // empty: every case
        PathGlob matcher{""};   // the glob, read
        std::string routine;    // "TOBRIX_GM081"; empty for `*`, any routine or none
        std::int64_t number;    // a note kind's entry: below 0
        std::string pair;       // as sides_label() writes it; empty for any pair
        std::vector<Named> ids; // the component IDs the pair names
        bool applies_to(const std::string& path) const;
    };
    // "TOBRIX_GM081 4 H2O / (NA+ CL-)", or with the pair left out for an entry of any pair.
    std::size_t first_line(const std::string& routine, std::int64_t number, const std::string& pair,
                           const std::string& path) const;
    static std::string key(const std::string& routine, std::int64_t number,
                           const std::string& pair);
    std::string source_;
    std::vector<Entry> entries_;
    // The entries by key, each list in file order: a lookup costs the entries of one key, not
    // those of the whole file.
    std::unordered_map<std::string, std::vector<std::size_t>> by_key_;
};

} // namespace tobrix::check
