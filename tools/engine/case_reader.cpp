#include "case_model.h"
#include "errors.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>

#include "tobrix_emu/emulator.h"

namespace tobrix::engine {

namespace {

using json = nlohmann::json;

constexpr std::string_view kTopFields[] = {
    "title",    "description", "components", "data_sets", "marker", "tolerance", "mode",
    "switches", "designated",  "delimiter",  "gate",      "blocks", "routines"};

constexpr std::int64_t kMaxDataSets = 100000;

std::string decimal(__int128 v) {
    std::string s;
    do {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v > 0);
    return s;
}

// Thrown inside the reader; read_case adds the source.
struct Refusal {
    std::string path, what;
};

[[noreturn]] void fail(const std::string& path, const std::string& what) {
    throw Refusal{path, what};
}

std::string in_quotes(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

std::string at(const std::string& path, std::size_t i) {
    return path + "[" + std::to_string(i) + "]";
}

std::string field(const std::string& path, std::string_view key) {
    return path + "." + std::string(key);
}

// Rejects every field of an object that is not in `known`.
template <std::size_t K>
void known_fields(const json& j, const std::string& path, const std::string_view (&known)[K]) {
    for (const auto& [key, value] : j.items())
        if (std::find(std::begin(known), std::end(known), key) == std::end(known)) {
            std::string list;
            for (std::string_view k : known) list += (list.empty() ? "" : ", ") + std::string(k);
            fail(field(path, key), "unknown field (known: " + list + ")");
        }
}

const json& object(const json& j, const std::string& path) {
    if (!j.is_object()) fail(path, "expected an object");
    return j;
}

const json& array(const json& j, const std::string& path) {
    if (!j.is_array()) fail(path, "expected an array");
    return j;
}

// An array of `length` elements, each one `one` (`many` for several), `why` said after it.
const json& array_of(const json& j, const std::string& path, std::int64_t length,
                     const std::string& one, const std::string& many, const std::string& why = "") {
    array(j, path);
    if (static_cast<std::int64_t>(j.size()) != length)
        fail(path, "expected " + std::to_string(length) + " " + (length == 1 ? one : many) + why +
                       ", found " + std::to_string(j.size()));
    return j;
}

std::int64_t integer(const json& j, const std::string& path) {
    if (!j.is_number_integer() || (j.is_number_unsigned() && j.get<std::uint64_t>() > INT64_MAX))
        fail(path, "expected an integer");
    return j.get<std::int64_t>();
}

double number(const json& j, const std::string& path) {
    if (!j.is_number()) fail(path, "expected a number");
    return j.get<double>();
}

std::string text(const json& j, const std::string& path) {
    if (!j.is_string()) fail(path, "expected a string");
    return j.get<std::string>();
}

// Tracks where the parser is, to reject a field given twice in one object (the JSON library
// would keep the last one silently).
class DuplicateKeys {
  public:
    bool operator()(int, json::parse_event_t event, json& parsed) {
        switch (event) {
        case json::parse_event_t::object_start:
        case json::parse_event_t::array_start:
            enter_value();
            frames_.push_back({event == json::parse_event_t::array_start, -1, "", {}});
            break;
        case json::parse_event_t::key: {
            Frame& f = frames_.back();
            f.key = parsed.get<std::string>();
            if (!f.keys.insert(f.key).second) fail(path(), "field given twice");
            break;
        }
        case json::parse_event_t::value:
            enter_value();
            break;
        case json::parse_event_t::object_end:
        case json::parse_event_t::array_end:
            frames_.pop_back();
            break;
        }
        return true;
    }

  private:
    struct Frame {
        bool is_array;
        std::int64_t index;
        std::string key;
        std::set<std::string> keys;
    };
    void enter_value() {
        if (!frames_.empty() && frames_.back().is_array) ++frames_.back().index;
    }
    std::string path() const {
        std::string p = "$";
        for (const Frame& f : frames_)
            p += f.is_array ? "[" + std::to_string(f.index) + "]" : "." + f.key;
        return p;
    }
    std::vector<Frame> frames_;
};

class Parser {
  public:
    Case run(const json& root) {
        object(root, "$");
        known_fields(root, "$", kTopFields);
        if (root.contains("title")) c_.title = text(root["title"], "$.title");
        if (root.contains("description")) text(root["description"], "$.description");
        components(root);
        c_.counts.s = 1;
        if (root.contains("data_sets")) {
            c_.counts.s = integer(root["data_sets"], "$.data_sets");
            if (c_.counts.s < 0 || c_.counts.s > kMaxDataSets)
                fail("$.data_sets", "expected 0 to " + std::to_string(kMaxDataSets) + " data sets");
        }
        c_.marker = emu::kDefaultMarker;
        if (root.contains("marker")) c_.marker = number(root["marker"], "$.marker");
        c_.tolerance = emu::kDefaultTolerance;
        if (root.contains("tolerance")) c_.tolerance = number(root["tolerance"], "$.tolerance");
        if (root.contains("mode")) c_.mode = integer(root["mode"], "$.mode");
        if (root.contains("switches")) switches(root["switches"]);
        if (root.contains("designated")) {
            const std::string id = text(root["designated"], "$.designated");
            c_.designated = component(id, "$.designated") + 1;
        }
        if (root.contains("delimiter")) {
            const std::string d = text(root["delimiter"], "$.delimiter");
            if (d.size() != 1) fail("$.delimiter", "expected a single character");
            c_.delimiter = d[0];
        }
        if (root.contains("gate")) c_.gate = gate(root["gate"], "$.gate");
        if (!root.contains("routines")) fail("$.routines", "missing: name the routines to run");
        routines(root["routines"]);
        if (root.contains("blocks"))
            blocks(root["blocks"]);
        else
            lay_out_blocks(json::object());
        return std::move(c_);
    }

  private:
    void components(const json& root) {
        if (!root.contains("components")) fail("$.components", "missing");
        const json& list = array(root["components"], "$.components");
        static constexpr std::string_view kFields[] = {"id", "charge"};
        if (list.size() > static_cast<std::size_t>(emu::kStoreWords))
            fail("$.components", "more components than the emulator's store can hold");
        for (std::size_t x = 0; x < list.size(); ++x) {
            const std::string path = at("$.components", x);
            object(list[x], path);
            known_fields(list[x], path, kFields);
            if (!list[x].contains("id")) fail(field(path, "id"), "missing");
            if (!list[x].contains("charge")) fail(field(path, "charge"), "missing");
            const std::string id = text(list[x]["id"], field(path, "id"));
            if (id.empty() || id.size() > 8)
                fail(field(path, "id"), "a component ID has 1 to 8 characters: " + in_quotes(id));
            for (char ch : id)
                if (ch <= ' ' || ch > '~')
                    fail(field(path, "id"),
                         "a component ID holds printable characters and no blanks: " +
                             in_quotes(id));
            for (std::size_t y = 0; y < x; ++y)
                if (c_.components[y].id == id)
                    fail(field(path, "id"), "duplicate component ID " + in_quotes(id) +
                                                " (also at " + at("$.components", y) + ")");
            const double charge = number(list[x]["charge"], field(path, "charge"));
            c_.components.push_back({id, charge});
            const auto n = static_cast<std::int64_t>(x);
            c_.names.ids.push_back(id);
            if (charge == 0)
                c_.names.molecules.push_back(n);
            else if (charge < 0)
                c_.names.anions.push_back(n);
            else
                c_.names.cations.push_back(n);
        }
        c_.counts.n = static_cast<std::int64_t>(list.size());
        c_.counts.nm = static_cast<std::int64_t>(c_.names.molecules.size());
        c_.counts.nc = static_cast<std::int64_t>(c_.names.cations.size());
        c_.counts.na = static_cast<std::int64_t>(c_.names.anions.size());
    }

    std::int64_t component(const std::string& id, const std::string& path) const {
        for (std::size_t x = 0; x < c_.components.size(); ++x)
            if (c_.components[x].id == id) return static_cast<std::int64_t>(x);
        fail(path, in_quotes(id) + " is not a component");
    }

    void switches(const json& j) {
        object(j, "$.switches");
        for (const auto& [key, value] : j.items()) {
            const std::string path = field("$.switches", key);
            std::int64_t word = -1;
            const auto r = std::from_chars(key.data(), key.data() + key.size(), word);
            if (r.ec != std::errc{} || r.ptr != key.data() + key.size() || word < 0 || word > 127)
                fail(path, "a switch is a KEL_DBGOUT word number from 0 to 127");
            c_.switches[word] = integer(value, path);
        }
    }

    static GatePolicy gate(const json& j, const std::string& path) {
        if (j.is_string()) {
            const std::string s = j.get<std::string>();
            if (s == "yes") return {};
            if (s == "no") return {GatePolicy::Kind::No, {}};
            fail(path, "expected \"yes\", \"no\" or a list of message numbers");
        }
        if (!j.is_array()) fail(path, "expected \"yes\", \"no\" or a list of message numbers");
        GatePolicy g{GatePolicy::Kind::Numbers, {}};
        for (std::size_t i = 0; i < j.size(); ++i) g.numbers.push_back(integer(j[i], at(path, i)));
        return g;
    }

    void routines(const json& j) {
        array(j, "$.routines");
        if (j.empty()) fail("$.routines", "name at least one routine to run");
        for (std::size_t i = 0; i < j.size(); ++i) {
            const std::string path = at("$.routines", i);
            const std::string name = text(j[i], path);
            const RoutineInfo* r = find_routine(name);
            if (!r && (name == "STORE2" || name == "TOBRIX_STORE2"))
                fail(path,
                     "TOBRIX_STORE2 is not a model routine; the electrolyte routines call it");
            if (!r) {
                std::string list;
                for (const RoutineInfo& k : kRoutines)
                    list += (list.empty() ? "" : ", ") + std::string(k.name.substr(7));
                fail(path, "unknown routine " + in_quotes(name) + " (known: " + list + ")");
            }
            c_.routines.push_back(r);
        }
    }

    // A parameter value: a number, the marker (null or "missing"), or the value the element
    // takes when its block is not given ("default").
    // "nan", "inf" and "-inf" stand for the values JSON has no number for.
    double value(const json& j, const std::string& path, double start) const {
        if (j.is_null() || (j.is_string() && j.get<std::string>() == "missing")) return c_.marker;
        if (j.is_string()) {
            const std::string s = j.get<std::string>();
            if (s == "default") return start;
            if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
            if (s == "inf") return std::numeric_limits<double>::infinity();
            if (s == "-inf") return -std::numeric_limits<double>::infinity();
        }
        if (!j.is_number()) fail(path, "expected a number, null, \"missing\" or \"default\"");
        return j.get<double>();
    }

    // Which slot each field of "blocks" fills, checked before any block is built.
    std::map<std::int64_t, std::string> block_fields(const json& j) const {
        std::map<std::int64_t, std::string> slots;
        for (const auto& [key, value] : j.items()) {
            const std::string path = field("$.blocks", key);
            std::int64_t slot = -1;
            if (auto named = named_block_slot(key)) {
                slot = *named;
            } else {
                const auto r = std::from_chars(key.data(), key.data() + key.size(), slot);
                if (r.ec != std::errc{} || r.ptr != key.data() + key.size())
                    fail(path, "unknown block (give a slot number or GMELCM, GMELCN, GMENCN, "
                               "NRTL(3))");
                if (!find_block(slot))
                    fail(path, slot == 13 || (slot >= 180 && slot <= 182)
                                   ? "the charge and index blocks come from the components"
                                   : "no routine uses slot " + key);
            }
            if (!slots.emplace(slot, key).second)
                fail(path, "slot " + std::to_string(slot) + " given twice (also as " +
                               in_quotes(slots[slot]) + ")");
        }
        return slots;
    }

    void blocks(const json& j) {
        object(j, "$.blocks");
        lay_out_blocks(j);
    }

    void lay_out_blocks(const json& j) {
        const std::map<std::int64_t, std::string> given = block_fields(j);
        std::set<std::int64_t> slots;
        for (const RoutineInfo* r : c_.routines) slots.insert(r->slots.begin(), r->slots.end());
        for (const auto& [slot, key] : given) slots.insert(slot);
        for (std::int64_t slot : slots) c_.blocks[slot]; // sizes only, nothing allocated yet
        const __int128 need = store_words_needed(c_);
        const __int128 room = emu::kStoreWords - 64;
        if (need > room)
            fail("$", "the case needs " + decimal(need) +
                          " store words; the emulator's store holds " + decimal(room));
        for (std::int64_t slot : slots) {
            const BlockInfo& b = *find_block(slot);
            std::vector<double>& words = c_.blocks[slot];
            words.resize(static_cast<std::size_t>(block_words(b, c_.counts)));
            for (std::size_t e = 0; e < words.size(); ++e)
                words[e] = start_value(b, static_cast<std::int64_t>(e), c_.marker);
        }
        for (const auto& [slot, key] : given) {
            const std::string path = field("$.blocks", key);
            const json& v = j[key];
            std::vector<double>& words = c_.blocks[slot];
            if (key == "GMELCM" || key == "NRTL(3)")
                matrices(v, path, words, key == "GMELCM");
            else if (key == "GMELCN" || key == "GMENCN")
                pairs(v, path, words, key);
            else
                flat(v, path, words);
        }
    }

    void flat(const json& j, const std::string& path, std::vector<double>& words) const {
        array_of(j, path, static_cast<std::int64_t>(words.size()), "word", "words");
        for (std::size_t e = 0; e < words.size(); ++e)
            words[e] = value(j[e], at(path, e), words[e]);
    }

    // One N x N matrix per data set; row i, column j holds the value of pair i-j.
    void matrices(const json& j, const std::string& path, std::vector<double>& words,
                  bool plain) const {
        const std::int64_t n = c_.counts.n, s = c_.counts.s;
        array_of(j, path, s, "matrix", "matrices", " (one per data set)");
        for (std::int64_t k = 0; k < s; ++k) {
            const std::string mp = at(path, k);
            array_of(j[k], mp, n, "row", "rows", " (one per component)");
            for (std::int64_t i = 0; i < n; ++i) {
                const std::string rp = at(mp, i);
                array_of(j[k][i], rp, n, "value", "values", " (one per component)");
                for (std::int64_t col = 0; col < n; ++col) {
                    const std::int64_t e = k * n * n + col * n + i;
                    double& w = words[plain ? e : 8 * e + 2];
                    w = value(j[k][i][col], at(rp, col), w);
                }
            }
        }
    }

    // One side of a pair: a molecule ID, or an electrolyte [cation, anion].
    struct Side {
        bool electrolyte;
        std::int64_t molecule, cation, anion; // component numbers
    };

    Side side(const json& j, const std::string& path) const {
        if (j.is_string()) {
            const std::int64_t x = component(j.get<std::string>(), path);
            if (c_.components[x].charge != 0)
                fail(path, in_quotes(c_.names.ids[x]) +
                               " is an ion; an ion pairs only inside an electrolyte "
                               "[cation, anion]");
            return {false, x, -1, -1};
        }
        if (!j.is_array() || j.size() != 2 || !j[0].is_string() || !j[1].is_string())
            fail(path, "expected a molecule ID or an electrolyte [cation, anion]");
        const std::int64_t cat = component(j[0].get<std::string>(), at(path, 0));
        const std::int64_t an = component(j[1].get<std::string>(), at(path, 1));
        const double zc = c_.components[cat].charge, za = c_.components[an].charge;
        if (zc == 0 || zc < 0) fail(at(path, 0), in_quotes(c_.names.ids[cat]) + " is not a cation");
        if (!(za < 0)) fail(at(path, 1), in_quotes(c_.names.ids[an]) + " is not an anion");
        return {true, -1, cat, an};
    }

    static std::int64_t rank(const std::vector<std::int64_t>& kind, std::int64_t x) {
        return std::find(kind.begin(), kind.end(), x) - kind.begin() + 1;
    }

    // Position of a pair direction within one data set's part of a packed block.
    std::int64_t packed_position(const Side& a, const Side& b, const std::string& path,
                                 std::string_view block) const {
        const Counts& k = c_.counts;
        const Names& n = c_.names;
        if (!a.electrolyte && !b.electrolyte)
            fail(path, "two molecules do not pair in " + std::string(block) +
                           (block == "GMELCN" ? " (molecule pairs belong in GMELCM)"
                                              : " (molecule pairs belong in NRTL(3))"));
        if (!a.electrolyte)
            return packed_molecule_first(k, rank(n.molecules, a.molecule),
                                         rank(n.cations, b.cation), rank(n.anions, b.anion));
        if (!b.electrolyte)
            return packed_molecule_second(k, rank(n.molecules, b.molecule),
                                          rank(n.cations, a.cation), rank(n.anions, a.anion));
        if (a.cation == b.cation && a.anion == b.anion)
            fail(path, "an electrolyte does not pair with itself");
        if (a.anion == b.anion)
            return packed_common_anion(k, rank(n.anions, a.anion), rank(n.cations, a.cation),
                                       rank(n.cations, b.cation));
        if (a.cation == b.cation)
            return packed_common_cation(k, rank(n.cations, a.cation), rank(n.anions, a.anion),
                                        rank(n.anions, b.anion));
        fail(path, "the two electrolytes share no ion; " + std::string(block) +
                       " pairs electrolytes with a common cation or a common anion");
    }

    void pairs(const json& j, const std::string& path, std::vector<double>& words,
               std::string_view block) const {
        static constexpr std::string_view kFields[] = {"pair", "value", "values"};
        array(j, path);
        const std::int64_t l = c_.counts.l(), s = c_.counts.s;
        std::map<std::int64_t, std::string> seen;
        for (std::size_t i = 0; i < j.size(); ++i) {
            const std::string ep = at(path, i);
            object(j[i], ep);
            known_fields(j[i], ep, kFields);
            if (!j[i].contains("pair")) fail(field(ep, "pair"), "missing");
            const json& pair = j[i]["pair"];
            if (!pair.is_array() || pair.size() != 2)
                fail(field(ep, "pair"), "expected the two sides of the pair, [first, second]");
            const std::int64_t p =
                packed_position(side(pair[0], at(field(ep, "pair"), 0)),
                                side(pair[1], at(field(ep, "pair"), 1)), field(ep, "pair"), block);
            if (!seen.emplace(p, ep).second)
                fail(field(ep, "pair"),
                     "this direction of the pair is given twice (also at " + seen[p] + ")");
            const bool one = j[i].contains("value"), each = j[i].contains("values");
            if (one == each)
                fail(ep, "give either \"value\" (every data set) or \"values\" (one per data set)");
            if (one) {
                for (std::int64_t k = 0; k < s; ++k)
                    words[k * l + p] = value(j[i]["value"], field(ep, "value"), words[k * l + p]);
            } else {
                const std::string vp = field(ep, "values");
                array_of(j[i]["values"], vp, s, "value", "values", " (one per data set)");
                for (std::int64_t k = 0; k < s; ++k)
                    words[k * l + p] = value(j[i]["values"][k], at(vp, k), words[k * l + p]);
            }
        }
    }

    Case c_;
};

} // namespace

Case read_case(std::string_view text, const std::string& source) {
    json root;
    try {
        root = json::parse(text.begin(), text.end(), DuplicateKeys{});
    } catch (const Refusal& r) {
        throw BadInput(source, r.path, r.what);
    } catch (const json::exception& e) {
        std::string what = e.what();
        const std::size_t cut = what.find("] ");
        throw BadInput(source, "",
                       "malformed JSON: " +
                           (cut == std::string::npos ? what : what.substr(cut + 2)));
    }
    try {
        Case c = Parser{}.run(root);
        c.source = source;
        return c;
    } catch (const Refusal& r) {
        throw BadInput(source, r.path, r.what);
    }
}

bool GatePolicy::says_yes(std::int64_t number) const {
    if (kind == Kind::Numbers)
        return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
    return kind == Kind::Yes;
}

GatePolicy parse_gate(std::string_view text) {
    if (text == "yes") return {};
    if (text == "no") return {GatePolicy::Kind::No, {}};
    GatePolicy g{GatePolicy::Kind::Numbers, {}};
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t to = std::min(text.find(',', from), text.size());
        std::int64_t number = 0;
        const auto r = std::from_chars(text.data() + from, text.data() + to, number);
        if (r.ec != std::errc{} || r.ptr != text.data() + to)
            throw BadInput("--gate", "", "expected yes, no or message numbers such as 1,3,5");
        g.numbers.push_back(number);
        from = to + 1;
    }
    return g;
}

__int128 store_words_needed(const Case& c) {
    const __int128 guards = 2 * emu::kGuardWords;
    const __int128 n = c.counts.n, s = std::max<std::int64_t>(c.counts.s, 1);
    // Charge block (stepped by N per data set), component IDs and the three index blocks.
    __int128 need = n * s + 2 * n + 3 * n + 5 * guards;
    for (const auto& [slot, words] : c.blocks)
        need += block_words_wide(*find_block(slot), c.counts) + guards;
    return need;
}

} // namespace tobrix::engine
