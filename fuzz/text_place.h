// Whether a place a reader reports lies in the text it read: the targets that read user text
// check every line and column they are given.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "engine/source_location.h"

namespace tobrix::fuzz {

// The place lies in the text (or just past the end of its line, for a text that ends too soon).
inline bool inside(std::string_view text, const engine::SourceLocation& l) {
    std::size_t line = 1, start = 0;
    for (std::size_t k = 0; k < text.size() && line < l.line; ++k)
        if (text[k] == '\n') ++line, start = k + 1;
    if (line != l.line) return false;
    const std::size_t end = std::min(text.find('\n', start), text.size());
    return l.column >= 1 && start + l.column - 1 <= end;
}

} // namespace tobrix::fuzz
