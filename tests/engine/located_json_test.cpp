// The engine's JSON reader: the line and column of every value, and of every fault, and the
// refusals of what the JSON library alone would take silently.
#include <string>

#include <gtest/gtest.h>

#include "engine/json_input.h"
#include "engine/located_json.h"

namespace {

using namespace std::string_literals;
using tobrix::engine::SourceLocation;
using tobrix::engine::input::LocatedJson;
using tobrix::engine::input::Refusal;

std::string at(const SourceLocation& l) {
    return std::to_string(l.line) + ":" + std::to_string(l.column);
}

TEST(LocatedJson, EveryValueKnowsWhereItBegins) {
    const LocatedJson doc("{\"a\": [1, -2.5e3, \"x\\\"y\\\\\", true, false, null, [7, 8]],\n"
                          "\t\"b\": {\"c.d\": {\"e\": 0e-400}},\r\n"
                          "  \"f\": 12}");
    const auto& r = doc.root();
    const auto& a = r["a"];
    EXPECT_EQ(at(doc.where(r)), "1:1");
    EXPECT_EQ(at(doc.where(a)), "1:7");
    const char* items[] = {"1:8", "1:11", "1:19", "1:29", "1:35", "1:42", "1:48"};
    for (std::size_t k = 0; k < a.size(); ++k) EXPECT_EQ(at(doc.where(a[k])), items[k]) << k;
    EXPECT_EQ(at(doc.where(a[6][1])), "1:52");
    EXPECT_EQ(a[2].get<std::string>(), "x\"y\\");
    EXPECT_EQ(at(doc.where(r["b"])), "2:7");
    EXPECT_EQ(at(doc.where(r["b"]["c.d"]["e"])), "2:21");
    EXPECT_EQ(r["b"]["c.d"]["e"].get<double>(), 0.0); // a zero is no underflow
    EXPECT_EQ(at(doc.where(r["f"])), "3:8");
    const nlohmann::json elsewhere = 1;
    EXPECT_FALSE(doc.where(elsewhere).known());
}

TEST(LocatedJson, PathsFindTheirValueOrTheNearestOneThatExists) {
    const LocatedJson doc(
        "{\"b\": {\"c.d\": {\"e\": 5}, \"c\": {\"x\": 6}},\n \"l\": [0, [1, 2]]}");
    const struct {
        const char* path;
        const char* where;
    } cases[] = {
        {"$", "1:1"},           {"$.b.c.d.e", "1:21"}, {"$.b.c.x", "1:36"},
        {"$.b.c.d.zz", "1:15"}, {"$.l[1][0]", "2:12"}, {"$.l[7]", "2:7"},
        {"$.l[x]", "2:7"},      {"$.missing", "1:1"},  {"$.l[1][99999999999999999999]", "2:11"},
    };
    for (const auto& c : cases) EXPECT_EQ(at(doc.where_path(c.path)), c.where) << c.path;
}

TEST(LocatedJson, FaultsNameTheirPlace) {
    const std::string long_token(10000, 'x');
    const struct {
        std::string text, path, what, where;
    } cases[] = {
        {"{\"a\": 1, \"a\": 2}", "$.a", "field given twice", "1:10"},
        {"[0, {\"t\": [1e400]}]", "$[1].t[0]", "1e400 does not fit in a double", "1:12"},
        {"{\"t\": -1e-400}", "$.t", "-1e-400 is too small for a double (it would read as 0)",
         "1:7"},
        {"{\"t\": 1e" + std::string(400, '9') + "}", "$.t",
         "1e9999999999999999999999... does not fit in a double", "1:7"},
        {"{\"a\" 1}", "",
         "malformed JSON: syntax error while parsing object separator - unexpected number "
         "literal; expected ':'",
         "1:6"},
        {"{\"a\": 1,\n \"b\" \"c\"}", "",
         "malformed JSON: syntax error while parsing object separator - unexpected string "
         "literal; expected ':'",
         "2:6"},
        {"{\"a\": tru}", "", "malformed JSON: syntax error while parsing value - invalid literal",
         "1:10"},
        {"[1, 2", "",
         "malformed JSON: syntax error while parsing array - unexpected end of input; "
         "expected ']'",
         "1:6"},
        {"", "",
         "malformed JSON: syntax error while parsing value - unexpected end of input; "
         "expected '[', '{', or a literal",
         "1:1"},
        {"{\"a\": 1}\n\0{\"b\""s, "", "malformed JSON: a NUL byte after the document", "2:1"},
        {"{\"a\": 1}\0"s, "", "malformed JSON: a NUL byte after the document", "1:9"},
        {"{\"a\": 1\0}"s, "",
         "malformed JSON: syntax error while parsing object - unexpected end "
         "of input; expected '}'",
         "1:8"},
        {"{\"a\": \"" + long_token, "",
         "malformed JSON: syntax error while parsing value - "
         "invalid string: missing closing quote",
         "1:10008"},
    };
    for (const auto& c : cases) {
        try {
            LocatedJson doc(c.text);
            ADD_FAILURE() << "not refused: " << c.text.substr(0, 40);
        } catch (const Refusal& r) {
            EXPECT_EQ(r.path, c.path) << c.text.substr(0, 40);
            EXPECT_EQ(r.what, c.what) << c.text.substr(0, 40);
            EXPECT_EQ(at(r.where), c.where) << c.text.substr(0, 40);
        }
    }
}

TEST(LocatedJson, DeepNestingNeitherOverflowsNorLosesItsPlace) {
    const std::size_t depth = 200000;
    const LocatedJson doc(std::string(depth, '[') + std::string(depth, ']'));
    const nlohmann::json* inner = &doc.root();
    for (std::size_t k = 1; k < depth; ++k) inner = &(*inner)[0];
    EXPECT_EQ(doc.where(*inner).column, depth);
    std::string path = "$";
    for (std::size_t k = 1; k < depth; ++k) path += "[0]";
    EXPECT_EQ(doc.where_path(path).column, depth);
    try {
        LocatedJson open(std::string(depth, '['));
        ADD_FAILURE() << "not refused";
    } catch (const Refusal& r) {
        EXPECT_EQ(at(r.where), "1:" + std::to_string(depth + 1));
    }
}

} // namespace
