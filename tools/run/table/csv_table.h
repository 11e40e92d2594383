// A strict RFC 4180 reader for the tables a user imports: fields separated by commas, records by
// CRLF or LF, fields quoted with double quotes (a quote inside doubled). Each field keeps the line
// and column where it starts, so that every error names FILE:LINE:COL. Anything RFC 4180 does not
// allow (a quote inside an unquoted field, text after a closing quote, an unclosed quote, a
// control character other than tab), and text that is not UTF-8, is refused rather than guessed
// at, and sizes are checked before anything grows: a file, a field and a row each have a limit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/source_location.h"

namespace tobrix::run {

struct CsvField {
    std::string text;
    engine::SourceLocation at;
};

struct CsvRow {
    std::vector<CsvField> fields;
    engine::SourceLocation at; // where the row starts
};

struct CsvTable {
    std::string source; // the file's name, for errors
    std::vector<CsvRow> rows;
};

inline constexpr std::size_t kMaxTableBytes = std::size_t{1} << 30;
inline constexpr std::size_t kMaxFieldBytes = std::size_t{1} << 16;
inline constexpr std::size_t kMaxRowFields = std::size_t{1} << 16;

// Parses `text` (a UTF-8 byte-order mark at its start is skipped; blank lines are skipped).
// Throws engine::BadInput naming `source` and the line and column.
CsvTable parse_csv(std::string_view text, const std::string& source);

// Reads and parses the file at `path` (its size checked first).
CsvTable read_csv_file(const std::string& path);

} // namespace tobrix::run
