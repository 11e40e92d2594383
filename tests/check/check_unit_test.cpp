// The check's escaping of CSV fields and XML text, and the allow file's lines and path globs.
#include <fnmatch.h>

#include <random>

#include <gtest/gtest.h>

#include "engine/errors.h"
#include "run/check/allow_list.h"
#include "run/check/csv_field.h"
#include "run/check/path_glob.h"
#include "run/markup_text.h"

namespace {

using namespace tobrix;

// A field is wrapped in quotes when it holds a comma, a quote, a newline or a blank at either end;
// blanks inside, as in H2O / (NA+ CL-), do not count. A carriage return or tab becomes a visible
// \r or \t instead, and such a field then needs no quotes.
TEST(CsvField, QuotesOnlyWhatNeedsIt) {
    const struct {
        // The apostrophe that disarms a formula lands inside the CSV quotes, with the inner quotes
        // doubled around it. A leading minus is let through only for a number: -0.25 stays as it
        // is and -X does not. A leading plus takes the apostrophe even in +3e5.
        std::string in, out;
    } table[] = {
        {"", ""},
        {"H2O / (NA+ CL-)", "H2O / (NA+ CL-)"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "cr\\r"},
        // Formulas led by a quote; numbers, even negative ones, left alone.
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1+1", "'+1+1"},
        {"-X", "'-X"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "\\tx"},
        {"-0.25", "-0.25"},
        {"+3e5", "'+3e5"},
        // Controls and bidi overrides escaped, invalid UTF-8 shown as its bytes.
        {"a\x1b[8mb", "a\\x1b[8mb"},
        {"\xe2\x80\xae"
         "abc",
         "\\u202eabc"},
        {"caf\xe9", "caf\\xe9"},
        {"      ELECTROLYTE", "\"      ELECTROLYTE\""},
        {"x ", "\"x \""},
    };
    for (const auto& t : table) EXPECT_EQ(check::csv_field(t.in), t.out) << t.in;
}

TEST(MarkupText, EscapesMarkupAndReplacesWhatXmlCannotHold) {
    // Some literals are cut in two after a hex escape because a following a, b or c would be read
    // as one more hex digit of it. The nul row passes its length, 9, or the string would end at
    // the zero byte.
    const struct {
        // The three outputs differ in two places. HTML writes the apostrophe as &#39; where XML
        // has &apos;, and only the attribute form encodes newline and tab, which an XML parser
        // would otherwise turn into blanks. A carriage return is encoded in all three, since
        // parsers read a raw one as a newline.
        std::string in, text, attribute, html;
    } table[] = {
        {"a & <b> \"c\" 'd'", "a &amp; &lt;b&gt; &quot;c&quot; &apos;d&apos;",
         "a &amp; &lt;b&gt; &quot;c&quot; &apos;d&apos;",
         "a &amp; &lt;b&gt; &quot;c&quot; &#39;d&#39;"},
        {"l1\nl2\tx\r", "l1\nl2\tx&#13;", "l1&#10;l2&#9;x&#13;", "l1\nl2\tx&#13;"},
        {std::string("nul\0bell\a", 9),
         "nul\xEF\xBF\xBD"
         "bell\xEF\xBF\xBD",
         "nul\xEF\xBF\xBD"
         "bell\xEF\xBF\xBD",
         "nul\xEF\xBF\xBD"
         "bell\xEF\xBF\xBD"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xA7", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xA7",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xA7", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xA7"},
        // A stray continuation byte, a truncated sequence, an overlong form, a surrogate.
        {"\x80|\xC3|\xC0\xAF|\xED\xA0\x80",
         "\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD|"
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
         "\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD|"
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
         "\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD|"
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    // In the malformed row every bad byte gives its own U+FFFD (EF BF BD): one for 80, one for the
    // cut-off C3, two for C0 AF, three for ED A0 80. The bars between them survive, so a truncated
    // sequence does not swallow the character after it.
    for (const auto& t : table) {
        EXPECT_EQ(tobrix::run::xml_text(t.in), t.text) << t.in;
        EXPECT_EQ(tobrix::run::xml_attribute(t.in), t.attribute) << t.in;
        EXPECT_EQ(tobrix::run::html_text(t.in), t.html) << t.in;
    }
}

// Builds a warning with just the fields the tests vary; the others are value-initialised. The
// sides stay in the order given, which the reversed pair below relies on.
engine::Warning warning(std::string routine, std::int64_t number, std::vector<engine::Side> s) {
    engine::Warning w{};
    w.routine = std::move(routine);
    w.number = number;
    w.sides = std::move(s);
    w.issued = true;
    return w;
}

TEST(AllowList, MatchesRoutineNumberPairAndPath) {
    // The entries also cover spelling: the TOBRIX_ prefix may be left out, case does not matter,
    // extra blanks are ignored and a # ends the entry.
    const auto list = check::AllowList::parse("# expected\n"
                                              "\n"
                                              "GM081 4   H2O /  (NA+ CL-)  # molecule first\n"
                                              "TOBRIX_GM051E 8 *\n"
                                              "db/amines/*: gm081e 2 H2O / NA+\n",
                                              "db.allow");
    EXPECT_EQ(list.lines(), (std::vector<std::size_t>{3, 4, 5}));
    // A molecule is a side with one ID, an electrolyte a side with two, cation first.
    const engine::Side h2o{"H2O"}, na{"NA+"}, nacl{"NA+", "CL-"};
    const struct {
        engine::Warning w;
        std::string path;
        std::size_t line;
    } table[] = {
        {warning("TOBRIX_GM081", 4, {h2o, nacl}), "x.json", 3},
        {warning("TOBRIX_GM081", 4, {nacl, h2o}), "x.json", 0}, // first direction first
        {warning("TOBRIX_GM081", 3, {h2o, nacl}), "x.json", 0},
        {warning("TOBRIX_GM081E", 4, {h2o, nacl}), "x.json", 0},
        {warning("TOBRIX_GM051E", 8, {nacl, {"K+", "CL-"}}), "x.json", 4},
        // A glob scopes its entry; its * matches across directories.
        {warning("TOBRIX_GM081E", 2, {h2o, na}), "db/amines/a.json", 5},
        {warning("TOBRIX_GM081E", 2, {h2o, na}), "db/amines/deep/a.json", 5},
        {warning("TOBRIX_GM081E", 2, {h2o, na}), "db/brines/a.json", 0},
    };
    for (const auto& t : table)
        EXPECT_EQ(list.allowing_line(t.w, t.path), t.line) << t.path << " " << t.w.number;
}

// The path globs read as fnmatch(3) without flags reads them, on a table of what matters and on
// random patterns and paths over the characters the syntax gives a meaning.
TEST(PathGlob, MatchesAsFnmatchDoes) {
    const struct {
        std::string glob, path;
        bool match;
    } table[] = {
        {"db/*", "db/amines/deep/a.json", true}, // `*` crosses directories
        {"*.json", ".hidden.json", true},
        {"db/?.json", "db/a.json", true},
        {"db/?.json", "db/ab.json", false},
        {"db/\\*.json", "db/*.json", true},
        {"db/\\*.json", "db/a.json", false},
        {"db/[ab]*", "db/b.json", true},
        {"db/[!ab]*", "db/b.json", false},
        {"db/[^ab]*", "db/c.json", true},
        {"db/[a-c].json", "db/b.json", true},
        {"db/[]x].json", "db/].json", true},
        {"db/[[:digit:]]*", "db/7.json", true},
        {"db/[[:digit:]]*", "db/x.json", false},
        {"db/[[:nonsense:]]*", "db/x.json", false},
        {"db/[[:zz:]]", "db/z]", true}, // a z ends a class name: `[`, `:` and `z` are members
        {"db/[[.a.]-c]", "db/b", true},
        {"db/[[=a=]]", "db/a", true},
        {"db/[a-", "db/[a-", false}, // a `-` at the end: fnmatch matches nothing
        {"db/[a", "db/[a", true},    // no `]`: a plain `[`
        {"db\\", "db\\", false},     // a lone `\` at the end matches nothing
        {"", "", true},
        {"**", "", true},
        {"*a*a*a*a*a*a*b", std::string(64, 'a') + "b", true},
    };
    for (const auto& t : table) {
        EXPECT_EQ(check::PathGlob(t.glob).matches(t.path), t.match) << t.glob << " " << t.path;
        // With flags 0, fnmatch gives neither a slash nor a leading dot special treatment, and it
        // returns 0 for a match. Checking it on the same rows shows that the expected column is
        // the platform's own answer.
        EXPECT_EQ(fnmatch(t.glob.c_str(), t.path.c_str(), 0) == 0, t.match) << t.glob;
    }
    // Random globs, less the malformed classes, equivalence classes and collating symbols ("[:",
    // "[=", "[."), where fnmatch's answer depends on the order it reads a set in.
    std::mt19937 random(7);
    // The generator's fixed seed makes a failure repeatable. Both alphabets hold the same 14
    // characters, so paths also contain brackets, stars and backslashes for globs to match
    // literally.
    const std::string glob_chars = "ab/.*?[]!^-:=\\", path_chars = "ab/.[]!^-:=\\*?";
    // The length runs from 0 to most inclusive, so empty globs and empty paths come up too.
    auto text = [&](const std::string& from, std::size_t most) {
        std::string s(random() % (most + 1), ' ');
        for (char& c : s) c = from[random() % from.size()];
        return s;
    };
    for (int k = 0; k < 200000; ++k) {
        const std::string glob = text(glob_chars, 8), path = text(path_chars, 8);
        // Both strings are drawn before this test, so skipping a glob does not shift the random
        // sequence for later rounds.
        if (glob.find("[:") != glob.npos || glob.find("[=") != glob.npos ||
            glob.find("[.") != glob.npos)
            continue;
        // Stops at the first mismatch instead of reporting possibly thousands.
        ASSERT_EQ(check::PathGlob(glob).matches(path), fnmatch(glob.c_str(), path.c_str(), 0) == 0)
            << "glob " << glob << " path " << path;
    }
}

TEST(AllowList, RefusesBadLinesNamingLineAndColumn) {
    const struct {
        std::string text, message;
    } table[] = {
        {"GM99 1 *", "f.allow:1:1: unknown routine \"GM99\""},
        {"  GM08l 1 *", "f.allow:1:3: unknown routine \"GM08l\" (did you mean \"GM081\"?)"},
        {"VAQ003 1 *", "f.allow:1:1: \"VAQ003\" issues no warnings"},
        {"\nGM081", "f.allow:2:6: a message number 1 to 8 or a note kind must follow the routine"},
        {"GM081 9 *", "f.allow:1:7: \"9\" is not a message number 1 to 8 nor a note kind"},
        {"GM081 0x1 *", "f.allow:1:7: \"0x1\" is not a message number 1 to 8 nor a note kind"},
        {"GM081 conflct *", "f.allow:1:7: \"conflct\" is not a message number 1 to 8 nor a "
                            "note kind (did you mean \"conflict\"?)"},
        {"GM081 2 # no pair", "f.allow:1:8: a pair (such as H2O / (NA+ CL-)) or * must "
                              "follow the number"},
        {"GM081 2 MEOH (MG++ SO4--)",
         "f.allow:1:14: \"(MG++\" follows a side: write sides as A / B, an electrolyte as "
         "(CATION ANION)"},
        {"GM081 2 MEOH / (MG++SO4--)",
         "f.allow:1:16: an electrolyte is (CATION ANION), two IDs in parentheses"},
        {"GM081 2 MEOH /", "f.allow:1:14: a side of the pair is missing after /"},
        {"GM081 2 A / B / C", "f.allow:1:9: a pair has two sides joined by /, not 3"},
        {": GM081 2 *", "f.allow:1:1: a path glob must come before \": \""},
        {"db/*: ", "f.allow:1:7: a routine must follow the path glob"},
    };
    for (const auto& t : table) {
        try {
            check::AllowList::parse(t.text, "f.allow");
            // Reached only when parse accepts the text. The failure is not fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << t.text;
        } catch (const engine::BadInput& e) {
            EXPECT_EQ(std::string(e.what()), t.message);
        }
    }
}

// An ID that no case the entry applies to has is a typo: named at its column, with the closest.
TEST(AllowList, NamesComponentIdsNoCaseHas) {
    const auto list = check::AllowList::parse("GM081 4 MEOH / (MG++ SO4--)\n"
                                              "db/a*: GM081 4 H2O / (K+ CL-)\n"
                                              "GM081 4 *\n",
                                              "f.allow");
    // The first entry applies to both cases, and MG++ is in neither; MG+2 is close enough to
    // suggest. The second applies to db/a.json alone, so K+ and CL- are reported although
    // db/b.json has them, while H2O passes. The * entry names no ID to look up.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"db/a.json", {"H2O", "MEOH", "MG+2", "SO4--"}}, {"db/b.json", {"K+", "CL-", "H2O"}}};
    EXPECT_EQ(list.unknown_components(cases),
              (std::vector<std::string>{
                  "f.allow:1:17: \"MG++\" is not a component of any case checked (did you mean "
                  "\"MG+2\"?)",
                  "f.allow:2:23: \"K+\" is not a component of any case checked that db/a* matches",
                  "f.allow:2:26: \"CL-\" is not a component of any case checked that db/a* "
                  "matches"}));
}

} // namespace
