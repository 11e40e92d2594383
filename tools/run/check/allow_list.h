// The warnings a parameter database expects, read from an allow file. One warning a line:
//
//   # routine  message  pair
//   GM081      2        H2O / (NA+ CL-)
//   GM051E     8        *
//
// The routine with or without its TOBRIX_ prefix, the message number (1 to 8) and the pair as
// the reports name it, first direction first; `*` stands for any pair. Blank lines and text from
// `#` on are ignored. A warning is allowed when a line names its routine, number and pair.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace tobrix::check {

class AllowList {
  public:
    AllowList() = default;
    // Throws engine::BadInput naming the file and line.
    static AllowList read(const std::string& path);
    static AllowList parse(std::string_view text, const std::string& source);

    // The number (from 1) of the first line that allows `w`, or 0.
    std::size_t allowing_line(const engine::Warning& w) const;
    bool allows(const engine::Warning& w) const { return allowing_line(w) != 0; }

    bool empty() const { return entries_.empty(); }
    // The line numbers of all entries, in file order.
    std::vector<std::size_t> lines() const;
    const std::string& source() const { return source_; }

  private:
    struct Entry {
        std::size_t line;
        std::string routine; // "TOBRIX_GM081"
        std::int64_t number;
        std::string pair; // as sides_label() writes it; empty for any pair
    };
    std::string source_;
    std::vector<Entry> entries_;
};

} // namespace tobrix::check
