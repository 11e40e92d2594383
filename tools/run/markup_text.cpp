/*
 * Escapes text for HTML and XML in one pass over its bytes. The public functions differ only in
 * the Markup value they hand to escaped(), which decides how apostrophes, tabs and line feeds are
 * written. Each step measures the UTF-8 sequence at the current position, then replaces one byte
 * or escapes or copies the whole sequence.
 */
#include "run/markup_text.h"

#include "engine/safe_text.h"

namespace tobrix::run {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// The length of the valid UTF-8 sequence at the start of `s` that XML allows, or 0.
std::size_t utf8_length(std::string_view s) {
    char32_t code = 0;
    const std::size_t n = engine::utf8_decode(s, code);
    return code == 0xFFFE || code == 0xFFFF ? 0 : n;
}

enum class Markup { Html, XmlText, XmlAttribute };

std::string escaped(std::string_view text, Markup markup) {
    const bool attribute = markup == Markup::XmlAttribute, html = markup == Markup::Html;
    std::string s;
    s.reserve(text.size());
    for (std::size_t k = 0; k < text.size();) {
        const char ch = text[k];
        const std::size_t n = utf8_length(text.substr(k));
        // A refused sequence loses one byte per step and the rest is judged afresh, so the three
        // bytes of U+FFFE become three replacement characters.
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
            // XML predefines the entity name apos but HTML 4 does not, hence the numeric reference
            // for HTML.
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
