// The fourteen warning templates, each against its three lines assembled by hand.
#include "enrtl/templates.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using tobrix::enrtl::render_template;
using tobrix::enrtl::Template;
using tobrix::enrtl::WarningItems;

// An ID word: four characters, then four more bytes that must never show.
tobrix::host::Word id_word(const char (&shown)[5], const char (&hidden)[5] = "qqqq") {
    // The array parameters accept only literals of four characters, and copying 4 bytes leaves out
    // the terminator. bit_cast keeps the bytes in memory order, so the shown ones come first on
    // any machine.
    std::array<char, 8> bytes{};
    std::memcpy(bytes.data(), shown, 4);
    std::memcpy(bytes.data() + 4, hidden, 4);
    return std::bit_cast<tobrix::host::Word>(bytes);
}

// Each id is two words of four shown characters: "SO4-" and "-   " give the eight columns "SO4--
// ". The hidden bytes include a control character, 0xFF and zeros, so copying whole words would
// break the expected lines.
WarningItems sample_items() {
    WarningItems items{};
    items.ids[0] = {id_word("NA+ "), id_word("    ")};
    items.ids[1] = {id_word("CL- "), id_word("    ", "xy\1z")};
    items.ids[2] = {id_word("H2O "), id_word("    ")};
    items.ids[3] = {id_word("SO4-"), id_word("-   ", "\xff\0\0\0")};
    items.delimiter = '\'';
    items.set = 7;
    items.value = -0.3;
    return items;
}

constexpr std::size_t kBuffer = tobrix::enrtl::kWarningLines * tobrix::enrtl::kLineWidth;
constexpr std::size_t kGuard = 16;

// Renders into a buffer with guard bytes behind the three lines and checks they are untouched.
std::string render(Template t, const WarningItems& items) {
    // The '#' filling also exposes columns inside the lines that were never written, since the
    // expected text has blanks there. A terminating zero after the third line would hit the guard.
    std::string out(kBuffer + kGuard, '#');
    render_template(t, items, out.data());
    EXPECT_EQ(out.substr(kBuffer), std::string(kGuard, '#'));
    return out.substr(0, kBuffer);
}

std::string lines(const char* l1, const char* l2, const char* l3) {
    std::string out;
    for (const char* l : {l1, l2, l3}) {
        std::string s(l);
        // Checked before the resize, which would silently cut a line longer than the width; 78 is
        // the longest line in the column table below.
        EXPECT_LE(s.size(), 78u) << s;
        s.resize(tobrix::enrtl::kLineWidth, ' ');
        out += s;
    }
    return out;
}

// Readable failure output: the three lines, one under the other, ends marked.
std::string shown(const std::string& b) {
    std::string s;
    for (std::size_t i = 0; i < b.size(); i += 80) s += "\n|" + b.substr(i, 80) + "|";
    return s;
}

TEST(Templates, RenderEveryTemplateWordForWord) {
    const char* gmelcn_ee =
        "      ELECTROLYTE NRTL MODEL GMELCN PAIR PARAMETER FOR ELECTROLYTE-ELECTROLYTE";
    const char* gmelcn_me =
        "      ELECTROLYTE NRTL MODEL GMELCN PAIR PARAMETER FOR MOLECULE-ELECTROLYTE";
    const char* gmelcm = "      ELECTROLYTE NRTL MODEL GMELCM BINARY PARAMETER FOR COMPONENTS";
    const char* gmencn = "      ELECTROLYTE NRTL MODEL GMENCN PAIR PARAMETER FOR";
    const char* nrtl3 = "      ELECTROLYTE NRTL MODEL BINARY PARAMETER NRTL(3) FOR COMPONENTS";
    const char* below_zero = "      THE VALUE SHOULD NOT BE LESS THAN 0.0.";
    // The value fills 10 columns: -0.300 and four blanks. T9 to T12 use another form of the same
    // width, with four decimals set to the right: three blanks and -0.3000.
    const char* assumed = "      VALUE ASSUMED = -0.300    ";
    const char* pair_not_symmetric = "      'NA+     '-'CL-     ' NOT SYMMETRIC (DATA SET   7)";
    const char* pair_below_zero = "      'NA+     '-'CL-     '= -0.300    ";
    // T8 and T14 have the same three lines, and T7 differs from T13 only in the wording of the
    // first.
    const struct {
        Template t;
        const char* l1;
        const char* l2;
        const char* l3;
    } cases[] = {
        {Template::T1, gmelcn_ee,
         "      PAIR: (NA+      CL-     )-(H2O      SO4--   ) NOT SYMMETRIC",
         "      (DATA SET   7); VALUE ASSUMED = -0.300    "},
        {Template::T2, gmelcn_ee,
         "      PAIR: (NA+      CL-     )-(H2O      SO4--   ) = -0.300    ", below_zero},
        {Template::T3, gmelcn_me,
         "      PAIR: 'NA+     '-(CL-      H2O     ) NOT SYMMETRIC (DATA SET   7)", assumed},
        {Template::T4, gmelcn_me, "      PAIR: 'NA+     '-(CL-      H2O     ) = -0.300    ",
         below_zero},
        {Template::T5, gmelcm, pair_not_symmetric, assumed},
        {Template::T6, gmelcm, pair_below_zero, below_zero},
        {Template::T7, "      ELECTROLYTE NRTL BINARY PARAMETER, NRTL(3), FOR COMPONENTS",
         pair_not_symmetric, assumed},
        {Template::T8, nrtl3, pair_below_zero, below_zero},
        {Template::T9, gmencn,
         "      ELECTROLYTE-ELECTROLYTE PAIR: (NA+      CL-     )-(H2O      SO4--   ) IS",
         "      NOT SYMMETRIC (DATA SET   7). VALUE ASSUMED =    -0.3000"},
        {Template::T10, gmencn,
         "      ELECTROLYTE-ELECTROLYTE PAIR: (NA+      CL-     )-(H2O      SO4--   ) ",
         "      IS =    -0.3000. THE VALUE SHOULD NOT BE LESS THAN 0.0."},
        {Template::T11, gmencn,
         "      MOLECULE-ELECTROLYTE PAIR: 'NA+     '-(CL-      H2O     ) IS NOT",
         "      SYMMETRIC (DATA SET   7). VALUE ASSUMED =    -0.3000"},
        {Template::T12, gmencn,
         "      MOLECULE-ELECTROLYTE PAIR: 'NA+     '-(CL-      H2O     ) =    -0.3000",
         below_zero},
        {Template::T13, nrtl3, pair_not_symmetric, assumed},
        {Template::T14, nrtl3, pair_below_zero, below_zero},
    };
    for (const auto& c : cases) {
        const std::string got = render(c.t, sample_items());
        const std::string expected = lines(c.l1, c.l2, c.l3);
        EXPECT_EQ(got, expected) << "T" << static_cast<int>(c.t) << shown(got) << shown(expected);
    }
}

// The columns each line fills, as the layout of the warnings gives them.
TEST(Templates, LinesFillTheirListedColumns) {
    const int columns[14][3] = {
        {78, 65, 48}, {78, 64, 44}, {75, 71, 32}, {75, 55, 44}, {67, 56, 32},
        {67, 39, 44}, {64, 56, 32}, {68, 39, 44}, {54, 78, 62}, {54, 76, 61},
        {54, 70, 58}, {54, 76, 44}, {68, 56, 32}, {68, 39, 44},
    };
    // The cast relies on T1 to T14 having the values 1 to 14. Lines count from 1 as well, hence
    // the - 1 in both subscripts.
    for (int t = 1; t <= 14; ++t)
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(tobrix::enrtl::template_line_columns(static_cast<Template>(t), n),
                      columns[t - 1][n - 1])
                << "T" << t << " line " << n;
}

TEST(Templates, BlankDelimiterKeepsTheColumns) {
    WarningItems items = sample_items();
    // A blank delimiter is written like any other and not left out, so the ids and the text after
    // them stay where they are with quotes.
    items.delimiter = ' ';
    EXPECT_EQ(render(Template::T5, items),
              lines("      ELECTROLYTE NRTL MODEL GMELCM BINARY PARAMETER FOR COMPONENTS",
                    "       NA+      - CL-       NOT SYMMETRIC (DATA SET   7)",
                    "      VALUE ASSUMED = -0.300    "));
}

TEST(Templates, LossyItemsShowAsterisks) {
    WarningItems items = sample_items();
    // 1000 needs four digits in a field of three, and 123456.0000 needs 11 columns in a field of
    // 10.
    items.set = 1000;
    items.value = 123456.0;
    // Offset 160 is the start of the third line, after two lines of 80. The form with four
    // decimals cannot hold the value and fills its field with asterisks.
    EXPECT_EQ(render(Template::T9, items).substr(160),
              lines("      NOT SYMMETRIC (DATA SET ***). VALUE ASSUMED = **********", "", "")
                  .substr(0, 80));
    // The other value form switches to an exponent instead, so the number still shows, cut to
    // three digits, while the data set is lost as before.
    EXPECT_EQ(render(Template::T1, items).substr(160),
              lines("      (DATA SET ***); VALUE ASSUMED =  0.123E+06", "", "").substr(0, 80));
}

} // namespace
