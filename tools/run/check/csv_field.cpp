/*
 * Escapes controls first, then guards against formulas, then decides on quoting, so each step sees
 * what the one before it left.
 */
#include "run/check/csv_field.h"

#include <charconv>

#include "engine/safe_text.h"

namespace tobrix::check {

namespace {

bool is_number(std::string_view s) {
    double v;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The number must fill the whole text: "-1.5" stays bare, while "-1+2" stops early and gets
    // the single quote.
    return !s.empty() && r.ec == std::errc{} && r.ptr == s.data() + s.size();
}

} // namespace

std::string csv_field(std::string_view raw) {
    std::string text = engine::escape_controls_in_lines(raw);
    if (!text.empty() &&
        std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos &&
        !is_number(text))
        text.insert(0, 1, '\'');
    const bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) return text;
    std::string s = "\"";
    for (char ch : text) {
        if (ch == '"') s += '"';
        s += ch;
    }
    return s + "\"";
}

} // namespace tobrix::check
