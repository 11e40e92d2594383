// Every block in named form against its slot form: the same values written both ways lay out the
// same store, word for word, for every block of every routine. The named forms here are built
// from the store layouts docs/case-format.md gives, not from the engine's own codec; the codec's
// writer is then checked to read back to the same words.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/block_forms.h"
#include "engine/blocks.h"
#include "engine/case_model.h"
#include "engine/host_layout.h"
#include "tobrix_emu/emulator.h"

namespace engine = tobrix::engine;
using json = nlohmann::json;

namespace {

// The array position of an entry is its component number, counted from 0, and the sign of charge
// alone decides its kind.
struct Component {
    const char* id;
    double charge;
};
// Two of each kind, out of kind order, so that kind numbers differ from component numbers.
const Component kComponents[] = {{"NA+", 1},    {"H2O", 0}, {"CL-", -1},
                                 {"SO4--", -2}, {"K+", 1},  {"MEOH", 0}};
// kN must equal the number of entries in kComponents, and the three 2s in each Counts below must
// match the two molecules, two cations and two anions there.
constexpr std::int64_t kN = 6, kSets = 2;
constexpr double kMarker = 1e30;

// Takes the first catalogue routine that uses the slot. It returns a reference into the catalogue,
// so the catalogue must outlive the call. A slot that no routine uses throws, and the test fails
// with the slot number.
const engine::RoutineInfo& routine_of(std::int64_t slot) {
    for (const engine::RoutineInfo& r : engine::routine_catalogue())
        if (engine::uses_block(r, slot)) return r;
    throw std::logic_error("no routine uses slot " + std::to_string(slot));
}

// Both forms of a block go through this same case, so only the contents of "blocks" can make two
// layouts differ.
json case_with(std::int64_t slot, json blocks) {
    json c = {{"data_sets", kSets}, {"marker", kMarker}, {"blocks", std::move(blocks)}};
    c["components"] = json::array();
    for (const Component& x : kComponents)
        c["components"].push_back({{"id", x.id}, {"charge", x.charge}});
    c["routines"] = {std::string(routine_of(slot).name)};
    return c;
}

// Distinct values, with the marker and a negative zero among them.
std::vector<double> values_for(std::int64_t words) {
    // The marker test comes first and wins where both match, as at e = 38. Six words are enough to
    // hold both special values: 1, 1.25, 1.5, marker, 2, -0.0.
    std::vector<double> v(static_cast<std::size_t>(words));
    for (std::size_t e = 0; e < v.size(); ++e)
        v[e] = e % 7 == 3 ? kMarker : e % 11 == 5 ? -0.0 : 0.25 * static_cast<double>(e) + 1;
    return v;
}

// The marker is written as null in every form, so the reader has to put the marker value back.
// Negative zero stays a number and keeps its sign in the text.
json value(double v) {
    return v == kMarker ? json(nullptr) : json(v);
}

// A record of `k` words starting at e: an array, or for odd `style` an object naming each word.
json record(const std::vector<double>& w, std::int64_t e, int k, int style, bool nrtl = false) {
    // Object keys count from 1 while words count from 0: with e = 4, k = 2 and an odd style, the
    // result is {"1": w[4], "2": w[5]}.
    if (style % 2 == 0) {
        json a = json::array();
        for (int i = 0; i < k; ++i) a.push_back(value(w[e + i]));
        return a;
    }
    json o = json::object();
    for (int i = 0; i < k; ++i)
        o[nrtl ? "NRTL(" + std::to_string(i + 1) + ")" : std::to_string(i + 1)] = value(w[e + i]);
    return o;
}

const char* id(std::int64_t x) {
    return kComponents[x].id;
}

// Kind members in component order: molecules, cations, anions.
std::vector<std::int64_t> kind(int sign) {
    // The two comparisons give 1, 0 or -1, so kind(0) is {1, 5}, kind(1) is {0, 4} and kind(-1) is
    // {2, 3}.
    std::vector<std::int64_t> v;
    for (std::int64_t x = 0; x < kN; ++x)
        if ((kComponents[x].charge > 0) - (kComponents[x].charge < 0) == sign) v.push_back(x);
    return v;
}

// The named form of `w` for block `b`, from the layouts alone.
json named_form(const engine::BlockInfo& b, const std::vector<double>& w, bool matrices) {
    // Each shape has its own case below. A shape without one would return a null json, so a new
    // shape needs a case here.
    const std::int64_t n = kN, s_count = kSets;
    json j;
    // One object per data set, where stride is the words in a set and k the consecutive words of a
    // component. With k = 5 and stride 30, component 2 of set 1 starts at word 40. Passing x as
    // the style alternates array and object records within one map.
    auto per_set_maps = [&](int k, std::int64_t stride) {
        j = json::array();
        for (std::int64_t s = 0; s < s_count; ++s) {
            json m = json::object();
            for (std::int64_t x = 0; x < n; ++x)
                m[id(x)] =
                    k == 1 ? value(w[s * stride + x]) : record(w, s * stride + k * x, k, int(x));
            j.push_back(m);
        }
    };
    auto pair_entries = [&](int k, std::int64_t rec, std::int64_t per_set, bool nrtl) {
        j = json::array();
        for (std::int64_t q = 0; q < n; ++q)
            for (std::int64_t p = 0; p < n; ++p) {
                json values = json::array();
                for (std::int64_t s = 0; s < s_count; ++s) {
                    // The first id of the pair runs fastest. For 8-word records, set 1, p = 1, q =
                    // 2 starts at 288 + 8 * 13 = 392.
                    const std::int64_t e = s * per_set + rec * (q * n + p);
                    values.push_back(k == 1 ? value(w[e]) : record(w, e, k, int(p + q), nrtl));
                }
                // The second id is wrapped in a one-element array, so an entry mixes both
                // spellings of a component, as in ["NA+", ["H2O"]].
                j.push_back({{"pair", {id(p), json::array({id(q)})}}, {"values", values}});
            }
    };
    switch (b.shape) {
    case engine::Shape::Components:
        j = json::object();
        for (std::int64_t x = 0; x < n; ++x) j[id(x)] = value(w[x]);
        break;
    case engine::Shape::ComponentsPerSet:
        per_set_maps(1, n);
        break;
    case engine::Shape::Coef5PerComponent:
        per_set_maps(5, 5 * n);
        break;
    case engine::Shape::TwoPerComponent:
        per_set_maps(2, 2 * n);
        break;
    case engine::Shape::ThreePerComponent:
        per_set_maps(3, 3 * n);
        break;
    case engine::Shape::Matrix:
        if (matrices) {
            j = json::array();
            for (std::int64_t s = 0; s < s_count; ++s) {
                json m = json::array();
                for (std::int64_t i = 0; i < n; ++i) {
                    json row = json::array();
                    // The row index runs fastest in the store, so a row is gathered with a step of
                    // n: set 1, row 2, column 3 is word 36 + 18 + 2 = 56. This is the same word as
                    // pair (2, 3) in the other form.
                    for (std::int64_t c = 0; c < n; ++c)
                        row.push_back(value(w[s * n * n + c * n + i]));
                    m.push_back(row);
                }
                j.push_back(m);
            }
        } else {
            pair_entries(1, 1, n * n, false);
        }
        break;
    case engine::Shape::Coef5Matrix:
        pair_entries(5, 5, 5 * n * n, false);
        break;
    case engine::Shape::Records8:
        pair_entries(8, 8, 8 * n * n, true);
        break;
    case engine::Shape::Triples:
        j = json::array();
        for (std::int64_t z = 0; z < n; ++z)
            for (std::int64_t y = 0; y < n; ++y)
                for (std::int64_t x = 0; x < n; ++x) {
                    json values = json::array();
                    // x runs fastest, then y, then z: set 1 with x = 1, y = 2, z = 3 is word 216 +
                    // 1 + 12 + 108 = 337.
                    for (std::int64_t s = 0; s < s_count; ++s)
                        values.push_back(value(w[s * n * n * n + x + n * y + n * n * z]));
                    j.push_back({{"triple", {id(x), id(y), id(z)}}, {"values", values}});
                }
        break;
    case engine::Shape::Packed: {
        // The packing functions take numbers within a kind, counted from 1, while these lists hold
        // component numbers, hence the - 1 at each lookup. Cation 2 is component 4, K+.
        const auto mols = kind(0), cats = kind(1), ans = kind(-1);
        const engine::Counts c{n, 2, 2, 2, s_count};
        const std::int64_t l = c.l();
        j = json::array();
        // p is the position within one data set, counted from 0, and each set takes l words.
        auto entry = [&](json a, json b2, std::int64_t p) {
            json values = json::array();
            for (std::int64_t s = 0; s < s_count; ++s) values.push_back(value(w[s * l + p]));
            j.push_back({{"pair", json::array({a, b2})}, {"values", values}});
        };
        for (std::int64_t m = 1; m <= 2; ++m)
            for (std::int64_t ca = 1; ca <= 2; ++ca)
                for (std::int64_t an = 1; an <= 2; ++an) {
                    // An electrolyte is a two-element list, cation first. Each molecule and
                    // electrolyte pair is written in both orders, because each order has its own
                    // position.
                    const json mol = id(mols[m - 1]), el = {id(cats[ca - 1]), id(ans[an - 1])};
                    entry(mol, el, engine::packed_molecule_first(c, m, ca, an));
                    entry(el, mol, engine::packed_molecule_second(c, m, ca, an));
                }
        for (std::int64_t k = 1; k <= 2; ++k)
            for (std::int64_t r = 1; r <= 2; ++r)
                for (std::int64_t col = 1; col <= 2; ++col) {
                    // An electrolyte is not paired with itself. The remaining r and col
                    // combinations give both orders of each pair that shares an ion.
                    if (r == col) continue;
                    entry(json{id(cats[r - 1]), id(ans[k - 1])},
                          json{id(cats[col - 1]), id(ans[k - 1])},
                          engine::packed_common_anion(c, k, r, col));
                    entry(json{id(cats[k - 1]), id(ans[r - 1])},
                          json{id(cats[k - 1]), id(ans[col - 1])},
                          engine::packed_common_cation(c, k, r, col));
                }
        break;
    }
    }
    return j;
}

std::vector<std::int64_t> laid_out(const json& c, std::int64_t slot) {
    // The case goes through text, so parsing is tested along with layout. The words are returned
    // by value, which lets a test keep one layout while it makes the next.
    const engine::Case k = engine::read_case(c.dump(), "test");
    std::vector<engine::GateAnswer> answers;
    engine::lay_out(k, k.gate, answers);
    engine::release_gate();
    return tobrix::emu::words(slot);
}

struct Form {
    std::int64_t slot;
    bool matrices; // the N x N matrix form, where the block has one
};

std::string form_name(const ::testing::TestParamInfo<Form>& info) {
    // The suffix keeps the two forms of a matrix block apart, since test names within a suite must
    // be unique.
    return engine::block_name(*engine::find_block(info.param.slot)) +
           (info.param.matrices ? "_matrices" : "");
}

std::vector<Form> every_form() {
    std::vector<Form> forms;
    for (const engine::BlockInfo& b : engine::block_catalogue()) {
        forms.push_back({b.slot, false});
        if (b.shape == engine::Shape::Matrix) forms.push_back({b.slot, true});
    }
    return forms;
}

class NamedForm : public ::testing::TestWithParam<Form> {};

TEST_P(NamedForm, LaysOutTheSameStoreAsTheSlotForm) {
    const engine::BlockInfo& b = *engine::find_block(GetParam().slot);
    const engine::Counts c{kN, 2, 2, 2, kSets};
    const std::vector<double> w = values_for(engine::block_words(b, c));
    json flat = json::array();
    for (double v : w) flat.push_back(value(v));

    const auto from_flat = laid_out(case_with(b.slot, {{std::to_string(b.slot), flat}}), b.slot);
    const auto from_named =
        laid_out(case_with(b.slot, {{b.name, named_form(b, w, GetParam().matrices)}}), b.slot);
    // This has to be an assertion that stops the test, because the loop indexes from_flat by the
    // size of w.
    ASSERT_EQ(from_flat.size(), w.size());
    for (std::size_t e = 0; e < w.size(); ++e) {
        // Bit patterns are compared because -0.0 == 0.0 is true for doubles and a lost sign would
        // go unnoticed.
        EXPECT_EQ(from_flat[e], std::bit_cast<std::int64_t>(w[e])) << "element " << e;
        EXPECT_EQ(from_named[e], from_flat[e]) << "element " << e;
    }

    // The writer's named form reads back to the same words.
    engine::Names names;
    engine::Counts counts;
    std::vector<std::string> ids;
    std::vector<double> charges;
    for (const Component& x : kComponents) {
        ids.push_back(x.id);
        charges.push_back(x.charge);
    }
    engine::classify(ids, charges, counts, names);
    // classify is given only ids and charges, so the number of data sets is set by hand before the
    // writer uses counts.
    counts.s = kSets;
    const auto written = engine::write_named_block(b, w, counts, names, kMarker);
    const auto from_written =
        laid_out(case_with(b.slot, {{b.name, json::parse(written.dump())}}), b.slot);
    EXPECT_EQ(from_written, from_flat);
}

INSTANTIATE_TEST_SUITE_P(EveryBlock, NamedForm, ::testing::ValuesIn(every_form()), form_name);

// NRTL(3) alone: one matrix per data set, the other seven fields at their starting values.
TEST(NamedForm, Nrtl3MatricesFillTheThirdFieldOnly) {
    const engine::BlockInfo& b = *engine::find_block(480);
    const engine::Counts c{kN, 2, 2, 2, kSets};
    std::vector<double> w(static_cast<std::size_t>(engine::block_words(b, c)));
    json matrices = json::array();
    for (std::int64_t s = 0; s < kSets; ++s) {
        json m = json::array();
        for (std::int64_t i = 0; i < kN; ++i) {
            json row = json::array();
            // Set, row and column are the digits of the value, so a swapped index shows up: set 1,
            // row 1, column 2 is 1.12.
            for (std::int64_t j = 0; j < kN; ++j)
                row.push_back(0.01 * double(s * 100 + i * 10 + j));
            m.push_back(row);
        }
        matrices.push_back(m);
    }
    for (std::size_t e = 0; e < w.size(); ++e) {
        // Works back from a word to its record and field. Word 394 is field 2 of record 49, which
        // gives s = 1, q = 2, p = 1 and the value 1.12, matching row p and column q of the matrix.
        const std::int64_t rec = std::int64_t(e) / 8, f = std::int64_t(e) % 8;
        const std::int64_t s = rec / (kN * kN), q = rec % (kN * kN) / kN, p = rec % kN;
        // Field 2, counted from 0, is NRTL(3). The zeros state the starting values expected in the
        // fields that the named form leaves out.
        w[e] = f == 2 ? 0.01 * double(s * 100 + p * 10 + q) : 0.0;
    }
    json flat = json::array();
    for (double v : w) flat.push_back(v);
    EXPECT_EQ(laid_out(case_with(480, {{"NRTL(3)", matrices}}), 480),
              laid_out(case_with(480, {{"480", flat}}), 480));
}

} // namespace
