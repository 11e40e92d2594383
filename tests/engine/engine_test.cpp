// The engine without the command line, as the other front ends link it: a result's final blocks
// read back as a case lay out the store the routines left, word for word; runs in one process do
// not leak into each other; a warning the gate refused is named as fully as an issued one.
#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/host_layout.h"
#include "engine_support.h"
#include "run/json_report.h"
#include "tobrix_emu/emulator.h"

namespace engine = tobrix::engine;

namespace {

using tobrix::engine_test::library;
using tobrix::engine_test::read_file;

class RoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(RoundTrip, FinalBlocksReadBackAsTheSameStore) {
    const std::string text = read_file(GetParam());
    const engine::Case c = engine::read_case(text, GetParam());
    const engine::Result result = engine::run_case(c, library());
    const auto doc = tobrix::run::to_json(result);

    nlohmann::json again = nlohmann::json::parse(text);
    again["blocks"] = nlohmann::json::parse(doc["blocks"].dump());
    const engine::Case back = engine::read_case(again.dump(), "round trip");
    std::vector<engine::GateAnswer> answers;
    engine::lay_out(back, back.gate, answers);
    engine::release_gate();
    ASSERT_EQ(back.blocks.size(), result.blocks.size());
    for (const engine::FinalBlock& b : result.blocks) {
        SCOPED_TRACE(b.name);
        const auto words = tobrix::emu::words(b.slot);
        ASSERT_EQ(words.size(), b.words.size());
        for (std::size_t e = 0; e < words.size(); ++e) {
            const double want = b.words[e].value_or(c.marker);
            EXPECT_EQ(words[e], std::bit_cast<std::int64_t>(want)) << "element " << e;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoundTrip,
    ::testing::Values("examples/water_methanol_salts.json", "examples/mea_co2_water.json",
                      "examples/sodium_chloride_sulfate.json", "tests/run/cases/gm081_gate.json",
                      "tests/run/cases/gm081e_substitution.json",
                      "tests/run/cases/gm18_triples.json", "tests/run/cases/gm18a_estimate.json",
                      "tests/run/cases/gmsa81_pairs.json", "tests/run/cases/vaq003_two_sets.json"));

TEST(Engine, RunsAgainInOneProcessWithTheSameResult) {
    const engine::Case a = engine::read_case(read_file("examples/mea_co2_water.json"), "a");
    const engine::Case b = engine::read_case(read_file("tests/run/cases/gm18_triples.json"), "b");
    const std::string first = tobrix::run::to_json(engine::run_case(a, library())).dump();
    engine::run_case(b, library());
    EXPECT_EQ(tobrix::run::to_json(engine::run_case(a, library())).dump(), first);
}

TEST(Engine, RefusedWarningsAreNamedAsIssuedOnesAre) {
    const engine::Case c = engine::read_case(read_file("tests/run/cases/gm081_gate.json"), "gate");
    engine::RunOptions all, none;
    all.gate = engine::GatePolicy{};
    none.gate = engine::parse_gate("no");
    const engine::Result yes = engine::run_case(c, library(), all);
    const engine::Result no = engine::run_case(c, library(), none);
    const auto& wy = yes.routines.at(0).warnings;
    const auto& wn = no.routines.at(0).warnings;
    ASSERT_EQ(wy.size(), wn.size());
    ASSERT_FALSE(wy.empty());
    for (std::size_t k = 0; k < wy.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(wy[k].issued);
        EXPECT_FALSE(wn[k].issued);
        EXPECT_TRUE(wn[k].lines.empty());
        EXPECT_FALSE(wy[k].sides.empty());
        EXPECT_EQ(wn[k].sides, wy[k].sides);
        EXPECT_EQ(wn[k].data_set, wy[k].data_set);
        EXPECT_EQ(wn[k].value, wy[k].value);
        EXPECT_EQ(wn[k].pair, wy[k].pair);
        ASSERT_TRUE(wy[k].pair);
        EXPECT_EQ(wy[k].value, yes.routines[0].pairs[*wy[k].pair].given[0]);
    }
    // The first warning: GMELCM H2O / NA+ below 0 in data set 1.
    EXPECT_EQ(wy[0].kind, engine::WarningKind::Negative);
    EXPECT_EQ(wy[0].block, "GMELCM");
    EXPECT_EQ(wy[0].sides, (std::vector<engine::Side>{{"H2O"}, {"NA+"}}));
    EXPECT_EQ(wy[0].data_set, 1);
    EXPECT_EQ(wy[0].value, -0.1);
}

// A negativity warning prints no data set: the engine still says which one it belongs to, also
// when the same pair is negative in several data sets and the gate refuses every warning.
TEST(Engine, WarningsWithoutADataSetItemAreTiedToTheirDataSet) {
    const engine::Case c = engine::read_case(R"({
        "components": [{"id": "H2O", "charge": 0}, {"id": "NA+", "charge": 1}],
        "data_sets": 3, "gate": "no",
        "blocks": {"GMELCM": [{"pair": ["H2O", "NA+"], "values": [-0.1, 0.5, -0.3]}]},
        "routines": ["GM081"]})",
                                             "three sets");
    const engine::Result r = engine::run_case(c, library());
    const auto& w = r.routines.at(0).warnings;
    ASSERT_EQ(w.size(), 2u);
    for (const auto& x : w) {
        EXPECT_FALSE(x.issued);
        EXPECT_EQ(x.kind, engine::WarningKind::Negative);
        EXPECT_EQ(x.sides, (std::vector<engine::Side>{{"H2O"}, {"NA+"}}));
    }
    EXPECT_EQ(w[0].data_set, 1);
    EXPECT_EQ(w[0].value, -0.1);
    EXPECT_EQ(w[1].data_set, 3);
    EXPECT_EQ(w[1].value, -0.3);
}

TEST(Engine, BadInputNamesSourceLocationPathAndProblem) {
    try {
        engine::read_case("{\"components\": [],\n \"routines\": [\"GM99\"]}", "x.json");
        FAIL() << "not refused";
    } catch (const engine::BadInput& e) {
        EXPECT_EQ(e.source(), "x.json");
        EXPECT_EQ(e.path(), "$.routines[0]");
        EXPECT_EQ(e.where(), (engine::SourceLocation{2, 15}));
        EXPECT_EQ(std::string(e.what()).rfind("x.json:2:15: $.routines[0]: unknown routine", 0),
                  0u);
    }
    EXPECT_THROW(engine::Library("./no_such_library.so"), engine::LoadFailure);
}

} // namespace
