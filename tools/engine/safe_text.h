// Text from a case or a file name made safe to show: valid UTF-8, and nothing a terminal, a
// viewer or a spreadsheet would act on. Every front end escapes with these, so one name reads
// the same in every format.
//   - a byte that is not part of valid UTF-8: \xNN
//   - C0 controls and DEL: \n, \t, \r, else \xNN
//   - C1 controls, bidirectional overrides and isolates, line and paragraph separators: \uNNNN
#pragma once

#include <string>
#include <string_view>

namespace tobrix::engine {

// The length of the valid UTF-8 sequence at the start of `text` (not empty) and its code point in
// `code`; 0 if it is not valid (a stray continuation byte, a truncated sequence, an overlong form,
// a surrogate, past U+10FFFF).
std::size_t utf8_decode(std::string_view text, char32_t& code);

// Only the invalid bytes escaped: for formats that escape controls themselves (JSON).
std::string valid_utf8(std::string_view text);

// One line: everything above escaped, newlines included.
std::string escape_controls(std::string_view text);

// Lines: the same, but '\n' kept as it is.
std::string escape_controls_in_lines(std::string_view text);

// At most `bytes` bytes of `text` (cut at a character), then "..." when anything was cut: so
// that a message quoting a token stays one short line.
std::string excerpt(std::string_view text, std::size_t bytes = 40);

} // namespace tobrix::engine
