#include "engine/case_model.h"
#include "engine/errors.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/block_forms.h"
#include "engine/json_input.h"
#include "tobrix_emu/emulator.h"

namespace tobrix::engine {

namespace {

using namespace input;

std::string decimal(__int128 v) {
    std::string s;
    do {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v > 0);
    return s;
}

// Tracks where the parser is, to reject a field given twice in one object (the JSON library
// would keep the last one silently), and to say where a value it cannot hold lies. Copies share
// their state: the JSON library copies its callback.
class DuplicateKeys {
  public:
    bool operator()(int, json::parse_event_t event, json& parsed) {
        std::vector<Frame>& frames = state_->frames;
        switch (event) {
        case json::parse_event_t::object_start:
        case json::parse_event_t::array_start:
            enter_value();
            frames.push_back({event == json::parse_event_t::array_start, -1, "", {}});
            break;
        case json::parse_event_t::key: {
            Frame& f = frames.back();
            f.key = parsed.get<std::string>();
            if (!f.keys.insert(f.key).second) fail(path(false), "field given twice");
            break;
        }
        case json::parse_event_t::value:
            enter_value();
            break;
        case json::parse_event_t::object_end:
        case json::parse_event_t::array_end:
            frames.pop_back();
            break;
        }
        return true;
    }

    // The path of the value being read when the parser stopped.
    std::string next_path() const { return path(true); }

  private:
    struct Frame {
        bool is_array;
        std::int64_t index;
        std::string key;
        std::set<std::string> keys;
    };
    struct State {
        std::vector<Frame> frames;
    };
    void enter_value() {
        if (!state_->frames.empty() && state_->frames.back().is_array)
            ++state_->frames.back().index;
    }
    std::string path(bool next) const {
        std::string p = "$";
        const std::vector<Frame>& frames = state_->frames;
        for (std::size_t k = 0; k < frames.size(); ++k) {
            const Frame& f = frames[k];
            const bool last = k + 1 == frames.size();
            p += f.is_array ? "[" + std::to_string(f.index + (next && last ? 1 : 0)) + "]"
                            : "." + f.key;
        }
        return p;
    }
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Finds where the JSON library gave up on a number, which its exception does not say.
struct ErrorPosition : nlohmann::json_sax<json> {
    std::size_t position = 0;
    std::string token;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t at, const std::string& last,
                     const nlohmann::detail::exception&) override {
        position = at;
        token = last;
        return false;
    }
};

// "line 3, column 14" of the byte before `position` (bytes counted from 1).
std::string line_and_column(std::string_view text, std::size_t position) {
    position = std::min(position, text.size());
    std::size_t line = 1, column = 1;
    for (std::size_t k = 0; k + 1 < position; ++k) {
        if (text[k] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

class Parser {
  public:
    Case run(const json& root) {
        object(root, "$");
        known_fields(root, "$", kCaseFields);
        if (root.contains("$schema")) text(root["$schema"], "$.$schema");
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
        std::vector<std::string> ids;
        if (list.size() > static_cast<std::size_t>(emu::kStoreWords))
            fail("$.components", "more components than the emulator's store can hold");
        for (std::size_t x = 0; x < list.size(); ++x) {
            const std::string path = at("$.components", x);
            object(list[x], path);
            known_fields(list[x], path, kFields);
            if (!list[x].contains("id")) fail(field(path, "id"), "missing");
            if (!list[x].contains("charge")) fail(field(path, "charge"), "missing");
            const std::string id = text(list[x]["id"], field(path, "id"));
            if (id.empty() || id.size() > kMaxIdLength)
                fail(field(path, "id"), "a component ID has 1 to " + std::to_string(kMaxIdLength) +
                                            " characters: " + in_quotes(id));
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
            ids.push_back(id);
            charges_.push_back(charge);
        }
        classify(ids, charges_, c_.counts, c_.names);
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
            if (r.ec != std::errc{} || r.ptr != key.data() + key.size() || word < 0 ||
                word > kMaxSwitchWord)
                fail(path, "a switch is a KEL_DBGOUT word number from 0 to " +
                               std::to_string(kMaxSwitchWord));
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
        for (std::size_t i = 0; i < j.size(); ++i) {
            const std::int64_t n = integer(j[i], at(path, i));
            if (n < 1 || n > kMessageNumbers)
                fail(at(path, i), "a message number is 1 to " + std::to_string(kMessageNumbers));
            g.numbers.push_back(n);
        }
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
                for (const RoutineInfo& k : routine_catalogue())
                    list += (list.empty() ? "" : ", ") + std::string(short_name(k.name));
                fail(path, "unknown routine " + in_quotes(name) + " (known: " + list + ")");
            }
            c_.routines.push_back(r);
        }
    }

    // "GMELCM, GMELCN" for the routines of the case, in slot order.
    std::string used_block_names() const {
        const std::set<std::int64_t> slots = used_slots();
        std::string list;
        for (std::int64_t slot : slots)
            list += (list.empty() ? "" : ", ") + block_name(*find_block(slot));
        return list;
    }

    // Every block the case's routines read or write.
    std::set<std::int64_t> used_slots() const {
        std::set<std::int64_t> slots;
        for (const RoutineInfo* r : c_.routines) {
            slots.insert(r->reads.begin(), r->reads.end());
            slots.insert(r->writes.begin(), r->writes.end());
        }
        return slots;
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
                    fail(path, "unknown block (the routines named use " + used_block_names() +
                                   "; a slot number gives a block's flat form)");
                const HostBlock* host = find_host_block(slot);
                if (!find_block(slot))
                    fail(path, host && host->kind != HostBlockKind::Ids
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
        std::set<std::int64_t> slots = used_slots();
        // A block no routine reads would change nothing: the user meant something else.
        for (const auto& [slot, key] : given)
            if (!keep_unused_ && !slots.count(slot))
                fail(field("$.blocks", key),
                     block_name(*find_block(slot)) +
                         " is read by none of the routines named (they use " + used_block_names() +
                         ")");
        for (const auto& [slot, key] : given) slots.insert(slot);
        for (std::int64_t slot : slots) c_.blocks[slot]; // sizes only, nothing allocated yet
        const __int128 need = store_words_needed(c_);
        if (need > limit_) {
            const BlockInfo* largest = nullptr;
            for (const auto& [slot, words] : c_.blocks) {
                const BlockInfo* b = find_block(slot);
                if (!largest ||
                    block_words_wide(*b, c_.counts) > block_words_wide(*largest, c_.counts))
                    largest = b;
            }
            fail("$", "the case needs " + decimal(need) + " store words, more than the " +
                          decimal(limit_) + " the emulator's store holds" +
                          (largest ? "; its largest block, " + block_name(*largest) + ", needs " +
                                         decimal(block_words_wide(*largest, c_.counts))
                                   : std::string()));
        }
        for (std::int64_t slot : slots) {
            const BlockInfo& b = *find_block(slot);
            std::vector<double>& words = c_.blocks[slot];
            words.resize(static_cast<std::size_t>(block_words(b, c_.counts)));
            for (std::size_t e = 0; e < words.size(); ++e)
                words[e] = start_value(b, static_cast<std::int64_t>(e), c_.marker);
        }
        for (const auto& [slot, key] : given) {
            const std::string path = field("$.blocks", key);
            std::vector<double>& words = c_.blocks[slot];
            if (named_block_slot(key))
                read_named_block(key, j[key], path, c_.counts, c_.names, charges_, c_.marker,
                                 words);
            else
                read_flat_block(*find_block(slot), j[key], path, c_.marker, words);
        }
    }

  public:
    explicit Parser(const ReadOptions& options)
        : limit_(options.store_limit > 0 ? options.store_limit : store_limit()),
          keep_unused_(options.keep_unused_blocks) {}

  private:
    Case c_;
    std::vector<double> charges_;
    __int128 limit_;
    bool keep_unused_;
};

} // namespace

Case read_case(std::string_view text, const std::string& source, const ReadOptions& options) {
    json root;
    DuplicateKeys where;
    try {
        root = json::parse(text.begin(), text.end(), where);
    } catch (const Refusal& r) {
        throw BadInput(source, r.path, r.what);
    } catch (const json::out_of_range& e) {
        // A number too large for a double: the library says which, not where.
        ErrorPosition pos;
        json::sax_parse(text.begin(), text.end(), &pos);
        const std::size_t start =
            pos.position >= pos.token.size() ? pos.position - pos.token.size() + 1 : 1;
        throw BadInput(source, where.next_path(),
                       pos.token + " at " + line_and_column(text, start) +
                           " does not fit in a double");
    } catch (const json::exception& e) {
        std::string what = e.what();
        const std::size_t cut = what.find("] ");
        throw BadInput(source, "",
                       "malformed JSON: " +
                           (cut == std::string::npos ? what : what.substr(cut + 2)));
    }
    try {
        Case c = Parser{options}.run(root);
        c.source = source;
        return c;
    } catch (const Refusal& r) {
        throw BadInput(source, r.path, r.what);
    }
}

std::int64_t store_limit() {
    return emu::kStoreWords - emu::kReservedWords;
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
        if (number < 1 || number > 8)
            throw BadInput("--gate", "",
                           "message numbers are 1 to 8, not " + std::to_string(number));
        g.numbers.push_back(number);
        from = to + 1;
    }
    return g;
}

__int128 store_words_needed(const Case& c) {
    const __int128 guards = 2 * emu::kGuardWords;
    __int128 need = 0;
    for (const HostBlock& h : host_blocks()) need += host_block_words(h, c.counts) + guards;
    for (const auto& [slot, words] : c.blocks)
        need += block_words_wide(*find_block(slot), c.counts) + guards;
    return need;
}

} // namespace tobrix::engine
