// Text from a case as every front end shows it: valid UTF-8, nothing a terminal acts on.
#include <gtest/gtest.h>

#include "engine/safe_text.h"

namespace {

using namespace tobrix::engine;

TEST(SafeText, EscapesWhatATerminalWouldActOn) {
    const struct {
        std::string in, line, lines, utf8;
    } table[] = {
        {"H2O / (NA+ CL-)", "H2O / (NA+ CL-)", "H2O / (NA+ CL-)", "H2O / (NA+ CL-)"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xA7", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xA7",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xA7", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xA7"},
        {"a\nb\tc\rd", "a\\nb\\tc\\rd", "a\nb\\tc\\rd", "a\nb\tc\rd"},
        {"\x1B[8mhidden\x7F", "\\x1b[8mhidden\\x7f", "\\x1b[8mhidden\\x7f", "\x1B[8mhidden\x7F"},
        // C1 controls, bidi overrides and isolates, line separators.
        {"\xC2\x9B"
         "2J",
         "\\u009b2J", "\\u009b2J",
         "\xC2\x9B"
         "2J"},
        {"x\xE2\x80\xAE"
         "cod.exe\xE2\x81\xA6",
         "x\\u202ecod.exe\\u2066", "x\\u202ecod.exe\\u2066",
         "x\xE2\x80\xAE"
         "cod.exe\xE2\x81\xA6"},
        {"\xE2\x80\xA8", "\\u2028", "\\u2028", "\xE2\x80\xA8"},
        // A Latin-1 byte, a stray continuation byte, a truncated sequence, an overlong form, a
        // surrogate, past U+10FFFF.
        {"caf\xE9", "caf\\xe9", "caf\\xe9", "caf\\xe9"},
        {"\x80|\xC3|\xC0\xAF|\xED\xA0\x80|\xF4\x90\x80\x80",
         "\\x80|\\xc3|\\xc0\\xaf|\\xed\\xa0\\x80|\\xf4\\x90\\x80\\x80",
         "\\x80|\\xc3|\\xc0\\xaf|\\xed\\xa0\\x80|\\xf4\\x90\\x80\\x80",
         "\\x80|\\xc3|\\xc0\\xaf|\\xed\\xa0\\x80|\\xf4\\x90\\x80\\x80"},
        {std::string("nul\0", 4), "nul\\x00", "nul\\x00", std::string("nul\0", 4)},
    };
    for (const auto& t : table) {
        EXPECT_EQ(escape_controls(t.in), t.line) << t.in;
        EXPECT_EQ(escape_controls_in_lines(t.in), t.lines) << t.in;
        EXPECT_EQ(valid_utf8(t.in), t.utf8) << t.in;
        // Escaped text is left alone by a second pass.
        EXPECT_EQ(escape_controls(t.line), t.line) << t.in;
    }
}

TEST(SafeText, ExcerptsCutAtACharacter) {
    EXPECT_EQ(excerpt("short"), "short");
    EXPECT_EQ(excerpt(std::string(10'000'000, '9')), std::string(40, '9') + "...");
    EXPECT_EQ(excerpt("ab\xC3\xA9"
                      "cd",
                      3),
              "ab...");
    EXPECT_EQ(excerpt("abcd", 4), "abcd");
}

} // namespace
