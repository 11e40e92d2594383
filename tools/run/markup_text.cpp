#include "run/markup_text.h"

namespace tobrix::run {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// The length of the valid UTF-8 sequence at the start of `s` that XML allows, or 0.
std::size_t utf8_length(std::string_view s) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = b(0);
    std::size_t n;
    char32_t cp;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        n = 2, cp = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
        n = 3, cp = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
        n = 4, cp = lead & 0x07;
    else
        return 0;
    if (s.size() < n) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    const bool not_char = cp == 0xFFFE || cp == 0xFFFF || cp > 0x10FFFF;
    return overlong || surrogate || not_char ? 0 : n;
}

enum class Markup { Html, XmlText, XmlAttribute };

std::string escaped(std::string_view text, Markup markup) {
    const bool attribute = markup == Markup::XmlAttribute, html = markup == Markup::Html;
    std::string s;
    s.reserve(text.size());
    for (std::size_t k = 0; k < text.size();) {
        const char ch = text[k];
        const std::size_t n = utf8_length(text.substr(k));
        if (n == 0 || (n == 1 && static_cast<unsigned char>(ch) < 0x20 && ch != '\t' &&
                       ch != '\n' && ch != '\r')) {
            s += kReplacement;
            ++k;
            continue;
        }
        switch (ch) {
        case '&':
            s += "&amp;";
            break;
        case '<':
            s += "&lt;";
            break;
        case '>':
            s += "&gt;";
            break;
        case '"':
            s += "&quot;";
            break;
        case '\'':
            s += html ? "&#39;" : "&apos;";
            break;
        case '\n':
            s += attribute ? "&#10;" : "\n";
            break;
        case '\r': // a parser would read a bare CR as LF (HTML: a line break)
            s += "&#13;";
            break;
        case '\t':
            s += attribute ? "&#9;" : "\t";
            break;
        default:
            s.append(text.substr(k, n));
        }
        k += n;
    }
    return s;
}

} // namespace

std::string html_text(std::string_view text) {
    return escaped(text, Markup::Html);
}

std::string xml_text(std::string_view text) {
    return escaped(text, Markup::XmlText);
}

std::string xml_attribute(std::string_view text) {
    return escaped(text, Markup::XmlAttribute);
}

} // namespace tobrix::run
