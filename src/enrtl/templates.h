// The fourteen three-line warning templates and their one renderer.
#pragma once

#include <cstdint>

#include "host/host.h"

namespace tobrix::enrtl {

enum class Template : std::uint8_t {
    T1 = 1,
    T2,
    T3,
    T4,
    T5,
    T6,
    T7,
    T8,
    T9,
    T10,
    T11,
    T12,
    T13,
    T14
};

// The items a warning may show. ids[0..3] are ID1 to ID4 in the template's order; a template
// uses only the items it names.
struct WarningItems {
    host::ComponentId ids[4];
    char delimiter;
    std::int64_t set; // data set number, counting from 1
    double value;
};

inline constexpr int kLineWidth = 80;
inline constexpr int kWarningLines = 3;

// Writes lines 1 to 3 of template t into out[0 .. 3*80-1], each line blank-filled to 80 columns.
void render_template(Template t, const WarningItems& items, char* out) noexcept;

// Columns that line n (1 to 3) of template t fills before its blank padding, the 6 leading
// blanks included; no line fills more than 78.
int template_line_columns(Template t, int n) noexcept;

} // namespace tobrix::enrtl
