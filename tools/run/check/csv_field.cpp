#include "run/check/csv_field.h"

namespace tobrix::check {

std::string csv_field(std::string_view text) {
    const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) return std::string(text);
    std::string s = "\"";
    for (char ch : text) {
        if (ch == '"') s += '"';
        s += ch;
    }
    return s + "\"";
}

} // namespace tobrix::check
