/*
 * Decodes UTF-8 strictly and rewrites text so that invalid bytes and characters acting on a
 * display come out as visible escapes. The escaping functions share one loop, which decodes the
 * sequence at the front, copies or escapes it, then drops it; they differ only in the mode they
 * pass. Excerpting only cuts and escapes nothing.
 */
#include "engine/safe_text.h"

#include <cstdint>

namespace tobrix::engine {

namespace {

constexpr char kHex[] = "0123456789abcdef";

} // namespace

std::size_t utf8_decode(std::string_view s, char32_t& code) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = b(0);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    std::size_t n;
    char32_t min;
    // C0 and C1 could only begin overlong two-byte forms, and F5 upwards would pass U+10FFFF, so
    // they end in the 0 return together with stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2, min = 0x80, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3, min = 0x800, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4, min = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    if (s.size() < n) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (b(k) & 0x3F);
    }
    // The lead byte cannot rule these out: E0 80 80 decodes to 0, below the minimum of 0x800, and
    // ED A0 80 to 0xD800, a surrogate.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return n;
}

namespace {

// Code points past ASCII that change how text is shown rather than what it says.
bool hidden_effect(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

enum class Escape { InvalidOnly, Controls, ControlsButNewline };

std::string escaped(std::string_view text, Escape what) {
    std::string s;
    s.reserve(text.size());
    while (!text.empty()) {
        char32_t code = 0;
        const std::size_t n = utf8_decode(text, code);
        const auto byte = static_cast<unsigned char>(text[0]);
        if (n == 0) {
            s += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
            // Dropping one byte only lets decoding resume at the next, so a valid character after
            // a bad byte survives.
            text.remove_prefix(1);
            continue;
        }
        if (what == Escape::InvalidOnly || (code == '\n' && what == Escape::ControlsButNewline) ||
            (code >= 0x20 && code != 0x7F && !hidden_effect(code))) {
            s.append(text.substr(0, n));
        } else if (code == '\n') {
            s += "\\n";
        } else if (code == '\t') {
            s += "\\t";
        } else if (code == '\r') {
            s += "\\r";
        } else if (code < 0x80) {
            s += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
        } else {
            s += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) s += kHex[(code >> shift) & 15];
        }
        text.remove_prefix(n);
    }
    return s;
}

} // namespace

std::string valid_utf8(std::string_view text) {
    return escaped(text, Escape::InvalidOnly);
}

std::string escape_controls(std::string_view text) {
    return escaped(text, Escape::Controls);
}

std::string escape_controls_in_lines(std::string_view text) {
    return escaped(text, Escape::ControlsButNewline);
}

std::string excerpt(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return std::string(text);
    // text[cut] is the first byte left out, so a continuation byte there means the cut splits a
    // character.
    std::size_t cut = bytes;
    // Back to the start of a character, unless the text is not UTF-8 there anyway.
    for (std::size_t k = 0;
         k < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++k)
        --cut;
    return std::string(text.substr(0, cut)) + "...";
}

} // namespace tobrix::engine
