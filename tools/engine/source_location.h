// Where a value stands in a case file: its line and column, both from 1, the column counted in
// bytes. 0 means unknown: a value that came from no file (the Python module's values, a block
// the case did not give).
#pragma once

#include <cstdint>
#include <string>

namespace tobrix::engine {

struct SourceLocation {
    std::uint32_t line = 0, column = 0;
    bool known() const { return line > 0; }
    friend bool operator==(const SourceLocation&, const SourceLocation&) = default;
};

// "12:5"; empty when unknown.
inline std::string location_text(const SourceLocation& l) {
    return l.known() ? std::to_string(l.line) + ":" + std::to_string(l.column) : std::string();
}

// "case.json:12:5", the form editors and CI systems jump to; where is known.
inline std::string place_text(const std::string& source, const SourceLocation& where) {
    return source + ":" + location_text(where);
}

} // namespace tobrix::engine
