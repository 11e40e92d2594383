// The engine's catalogue against what it describes: every warning site (message number, block,
// class and template) is the one the library issues, found by running the library on a case that
// draws every warning of a routine; and the block tables of docs/case-format.md name each
// routine's blocks with the catalogue's slots, names and shapes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine_support.h"
#include "enrtl/templates.h"
#include "tobrix_emu/emulator.h"

namespace engine = tobrix::engine;
namespace emu = tobrix::emu;
using nlohmann::json;

namespace {

using tobrix::engine_test::library;
using tobrix::engine_test::read_file;

// Two molecules, two cations and two anions: every region of a packed block has pairs.
const json kComponents = json::parse(R"([
    {"id": "W", "charge": 0}, {"id": "M", "charge": 0}, {"id": "NA+", "charge": 1},
    {"id": "K+", "charge": 1}, {"id": "CL-", "charge": -1}, {"id": "BR-", "charge": -1}])");

// Both directions of `a`-`b` negative and equal (a value below 0, no asymmetry), and both
// directions of `c`-`d` positive and different (an asymmetry).
void negative_and_asymmetric(json& entries, const json& a, const json& b, const json& c,
                             const json& d) {
    entries.push_back({{"pair", json::array({a, b})}, {"value", -0.1}});
    entries.push_back({{"pair", json::array({b, a})}, {"value", -0.1}});
    entries.push_back({{"pair", json::array({c, d})}, {"value", 0.5}});
    entries.push_back({{"pair", json::array({d, c})}, {"value", 0.6}});
}

// Entries that draw both warnings of every kind of pair the block holds.
json every_warning_of(const engine::BlockInfo& b) {
    json e = json::array();
    if (engine::traits(b.shape).keyed != engine::Keyed::PackedPair) {
        negative_and_asymmetric(e, "W", "M", "W", "NA+");
        return e;
    }
    const json nacl = {"NA+", "CL-"}, kcl = {"K+", "CL-"}, nabr = {"NA+", "BR-"},
               kbr = {"K+", "BR-"};
    negative_and_asymmetric(e, "W", nacl, "M", kbr);  // molecule and electrolyte
    negative_and_asymmetric(e, nacl, kcl, nabr, kbr); // two cations, common anion
    negative_and_asymmetric(e, nacl, nabr, kcl, kbr); // two anions, common cation
    return e;
}

std::vector<const engine::RoutineInfo*> warning_routines() {
    std::vector<const engine::RoutineInfo*> out;
    for (const engine::RoutineInfo& r : engine::routine_catalogue())
        if (!r.warnings.empty()) out.push_back(&r);
    return out;
}

// The lines of template `t` for a pair with these sides, trailing blanks trimmed.
std::vector<std::string> rendered(int t, const std::vector<engine::Side>& sides, std::int64_t set,
                                  double value, char delimiter) {
    tobrix::enrtl::WarningItems items{};
    int k = 0;
    for (const engine::Side& side : sides)
        for (const std::string& id : side) {
            std::string padded = id;
            padded.resize(8, ' ');
            items.ids[k++] = {emu::pack4(padded.substr(0, 4)), emu::pack4(padded.substr(4, 4))};
        }
    items.delimiter = delimiter;
    items.set = set;
    items.value = value;
    char text[tobrix::enrtl::kWarningLines * tobrix::enrtl::kLineWidth];
    std::memset(text, ' ', sizeof text);
    tobrix::enrtl::render_template(static_cast<tobrix::enrtl::Template>(t), items, text);
    std::vector<std::string> lines;
    for (int n = 0; n < tobrix::enrtl::kWarningLines; ++n) {
        std::string line(text + n * tobrix::enrtl::kLineWidth, tobrix::enrtl::kLineWidth);
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    return lines;
}

class WarningSites : public ::testing::TestWithParam<const engine::RoutineInfo*> {};

TEST_P(WarningSites, AreTheOnesTheLibraryIssues) {
    const engine::RoutineInfo& r = *GetParam();
    json c = {{"components", kComponents},
              {"routines", {std::string(engine::short_name(r.name))}},
              {"blocks", json::object()}};
    for (const engine::WarningSite& site : r.warnings)
        c["blocks"][std::string(engine::site_block_name(site))] =
            every_warning_of(*engine::find_block(site.slot));
    const engine::Case k = engine::read_case(c.dump(), "every warning");
    const engine::Result result = engine::run_case(k, library());
    ASSERT_EQ(result.routines.size(), 1u);
    const engine::RoutineResult& rr = result.routines[0];

    std::set<std::int64_t> issued;
    for (const engine::Warning& w : rr.warnings) {
        SCOPED_TRACE("message " + std::to_string(w.number));
        issued.insert(w.number);
        const engine::WarningSite* site = engine::warning_site(r, w.number);
        ASSERT_NE(site, nullptr);
        EXPECT_EQ(w.message_class, site->message_class);
        // The pair it is about lies in the site's block (and field).
        ASSERT_TRUE(w.pair) << "no pair of " << engine::site_block_name(*site) << " matches";
        const engine::Pair& p = rr.pairs[*w.pair];
        EXPECT_EQ(p.first.slot, site->slot);
        if (site->field) {
            EXPECT_EQ(p.first.field, site->field);
        }
        // The library printed the site's template, with that pair's items.
        ASSERT_TRUE(w.value && p.first.data_set);
        EXPECT_EQ(w.lines, rendered(site->template_number, p.first.sides, *p.first.data_set,
                                    *w.value, k.delimiter));
    }
    std::set<std::int64_t> sites;
    for (const engine::WarningSite& site : r.warnings) sites.insert(site.number);
    EXPECT_EQ(issued, sites);
}

INSTANTIATE_TEST_SUITE_P(Routines, WarningSites, ::testing::ValuesIn(warning_routines()),
                         [](const auto& info) {
                             return std::string(engine::short_name(info.param->name));
                         });

std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> out;
    std::stringstream in(row.substr(1));
    for (std::string cell; std::getline(in, cell, '|');) {
        cell.erase(0, cell.find_first_not_of(' '));
        cell.erase(cell.find_last_not_of(' ') + 1);
        out.push_back(cell);
    }
    return out;
}

// "188, 194", "189 to 192", "193, 778 to 781".
std::vector<std::int64_t> slots_of(const std::string& cell) {
    std::vector<std::int64_t> out;
    std::stringstream in(cell);
    std::string word;
    bool range = false;
    while (in >> word) {
        if (word == "to") {
            range = true;
            continue;
        }
        const std::int64_t n = std::stoll(word);
        if (range)
            for (std::int64_t s = out.back() + 1; s < n; ++s)
                if (engine::find_block(s)) out.push_back(s);
        out.push_back(n);
        range = false;
    }
    return out;
}

// The names in backquotes.
std::vector<std::string> names_of(const std::string& cell) {
    std::vector<std::string> out;
    for (std::size_t a = cell.find('`'); a != std::string::npos; a = cell.find('`', a + 1)) {
        const std::size_t b = cell.find('`', a + 1);
        out.push_back(cell.substr(a + 1, b - a - 1));
        a = b;
    }
    return out;
}

TEST(Documents, BlockTablesAreTheCatalogues) {
    const std::string text = read_file("docs/case-format.md");
    std::stringstream in(text);
    std::vector<std::string> routines; // named by the bold heading before a table
    std::set<std::string> tabled;
    int tables = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("**", 0) == 0) {
            routines.clear();
            std::stringstream names(line.substr(2, line.find("**", 2) - 2));
            for (std::string n; std::getline(names, n, ',');)
                routines.push_back(n.substr(n.find_first_not_of(' ')));
            continue;
        }
        if (line.rfind("| Slot | Name | Shape | Not given", 0) != 0) continue;
        ++tables;
        SCOPED_TRACE(line);
        std::set<std::int64_t> listed;
        std::getline(in, line); // |---|
        while (std::getline(in, line) && line.rfind("|", 0) == 0) {
            SCOPED_TRACE(line);
            const std::vector<std::string> c = cells(line);
            ASSERT_GE(c.size(), 4u);
            const std::vector<std::int64_t> slots = slots_of(c[0]);
            std::set<std::string> names;
            for (std::int64_t slot : slots) {
                const engine::BlockInfo* b = engine::find_block(slot);
                ASSERT_NE(b, nullptr) << "slot " << slot;
                names.insert(b->name);
                EXPECT_EQ(c[2], engine::traits(b->shape).documented) << b->name;
                listed.insert(slot);
            }
            const std::vector<std::string> shown = names_of(c[1]);
            for (const std::string& n : shown) EXPECT_TRUE(names.count(n)) << n;
            if (c[1].find(" to ") == std::string::npos) {
                EXPECT_EQ(shown.size(), slots.size());
            }
            tabled.insert(names.begin(), names.end());
        }
        ASSERT_FALSE(routines.empty()) << "a block table without a routine heading";
        for (const std::string& name : routines) {
            const engine::RoutineInfo* r = engine::find_routine(name);
            ASSERT_NE(r, nullptr) << name;
            std::set<std::int64_t> used(r->reads.begin(), r->reads.end());
            used.insert(r->writes.begin(), r->writes.end());
            EXPECT_EQ(listed, used) << name;
        }
    }
    EXPECT_GT(tables, 0);
    // A block without a table of its own is described in the text, by its name and slot.
    for (const engine::BlockInfo& b : engine::block_catalogue()) {
        if (tabled.count(b.name)) continue;
        const std::string named = "`" + std::string(b.name) + "` (slot " + std::to_string(b.slot);
        EXPECT_NE(text.find(named), std::string::npos) << b.name;
    }
}

} // namespace
