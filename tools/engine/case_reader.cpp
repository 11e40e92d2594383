/*
 * Turns the text of a case into a checked Case. read_case parses the JSON and gives its root to a
 * Parser, which fills one Case and gives up at the first problem by throwing a Refusal; read_case
 * catches that and throws BadInput with the source, the path and, when wanted, the place in the
 * text. The order of reading matters: the components fix the counts and names, the routines decide
 * which blocks are laid out, and the marker goes into start values, so the blocks are read last.
 * Nothing large is allocated until the total size has been checked against the store limit.
 */
#include "engine/case_model.h"
#include "engine/errors.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <set>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/block_forms.h"
#include "engine/json_input.h"
#include "engine/located_json.h"
#include "engine/suggest.h"
#include "tobrix_emu/emulator.h"

namespace tobrix::engine {

namespace {

using namespace input;

// Writes a 128-bit count, for which std::to_string has no overload. Digits come off the low end
// and go in at the front, so 305 grows as "5", "05", "305". The value must not be negative.
std::string decimal(__int128 v) {
    std::string s;
    // The test comes after the body so that 0 still gives one digit, "0".
    do {
        s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v > 0);
    return s;
}

// Holds the state of one reading: the case being filled, the charges and the size limit. run moves
// the case out at its end, so a Parser serves for one call.
class Parser {
  public:
    Case run(const json& root) {
        object(root, "$");
        known_fields(root, "$", kCaseFields);
        if (root.contains("$schema")) text(root["$schema"], "$.$schema");
        if (root.contains("title")) c_.title = text(root["title"], "$.title");
        if (root.contains("description"))
            c_.description = text(root["description"], "$.description");
        // Must come before "designated", which is looked up among the components, and before the
        // blocks, whose sizes depend on the counts set here.
        components(root);
        // A case that gives no number has one data set. 0 is accepted too; the charge block is
        // then still counted for one set, see host_block_words.
        c_.counts.s = 1;
        if (root.contains("data_sets")) {
            c_.counts.s = integer(root["data_sets"], "$.data_sets");
            if (c_.counts.s < 0 || c_.counts.s > kMaxDataSets)
                fail("$.data_sets", "expected 0 to " + std::to_string(kMaxDataSets) + " data sets");
        }
        // Case gives marker and tolerance no initial value, so both are set here whether or not
        // the case names them. The marker has to be final before the blocks get their start
        // values.
        c_.marker = emu::kDefaultMarker;
        if (root.contains("marker")) c_.marker = number(root["marker"], "$.marker");
        c_.tolerance = emu::kDefaultTolerance;
        if (root.contains("tolerance")) c_.tolerance = number(root["tolerance"], "$.tolerance");
        if (root.contains("mode")) c_.mode = integer(root["mode"], "$.mode");
        if (root.contains("switches")) switches(root["switches"]);
        if (root.contains("designated")) {
            const std::string id = text(root["designated"], "$.designated");
            // component() counts from 0 while the case counts from 1, which leaves 0 free for
            // "none": the first component is stored as 1.
            c_.designated = component(id, "$.designated") + 1;
        }
        if (root.contains("delimiter")) {
            const std::string d = text(root["delimiter"], "$.delimiter");
            // The size is in bytes, so a character that takes two or more bytes in UTF-8 is
            // refused as well; the delimiter is stored as one char.
            if (d.size() != 1) fail("$.delimiter", "expected a single character");
            c_.delimiter = d[0];
        }
        if (root.contains("gate")) c_.gate = gate(root["gate"], "$.gate");
        if (!root.contains("routines")) fail("$.routines", "missing: name the routines to run");
        // Comes before the blocks because used_slots() works from this list, both to choose the
        // blocks and to refuse those that no routine uses.
        routines(root["routines"]);
        if (root.contains("blocks"))
            blocks(root["blocks"]);
        else
            lay_out_blocks(json::object());
        // c_ is a member, so a plain return would copy it with all its blocks.
        return std::move(c_);
    }

  private:
    void components(const json& root) {
        if (!root.contains("components")) fail("$.components", "missing");
        const json& list = array(root["components"], "$.components");
        static constexpr std::string_view kFields[] = {"id", "charge"};
        std::vector<std::string> ids;
        // An early bound, before any entry is read: the charge block alone takes a word per
        // component. The exact check of all blocks follows in lay_out_blocks.
        if (list.size() > static_cast<std::size_t>(emu::kStoreWords))
            fail("$.components", "more components than the emulator's store can hold");
        std::unordered_map<std::string, std::size_t> first_at; // where each ID was first given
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
            // Accepts '!' to '~'. Bytes above 127 are refused whether char is signed (they are
            // then negative and fail the first test) or unsigned (they fail the second).
            for (char ch : id)
                if (ch <= ' ' || ch > '~')
                    fail(field(path, "id"),
                         "a component ID holds printable characters and no blanks: " +
                             in_quotes(id));
            // emplace leaves an existing entry alone, so seen->second is the index of the first
            // use: for the IDs A, B, A the entry at index 2 is refused and index 0 is named. Upper
            // and lower case differ.
            if (const auto [seen, fresh] = first_at.emplace(id, x); !fresh)
                fail(field(path, "id"), "duplicate component ID " + in_quotes(id) + " (also at " +
                                            at("$.components", seen->second) + ")");
            const double charge = number(list[x]["charge"], field(path, "charge"));
            c_.components.push_back({id, charge, where(list[x]), where(list[x]["charge"])});
            ids.push_back(id);
            charges_.push_back(charge);
        }
        // Runs once all entries are checked, so the counts and names cover the whole list. The
        // charges also stay in charges_ for read_named_block.
        classify(ids, charges_, c_.counts, c_.names);
    }

    // Gives the index from 0. The IDs passed on the way are collected, so when none matches the
    // list is complete for the suggestion. fail does not return, hence no value after it.
    std::int64_t component(const std::string& id, const std::string& path) const {
        std::vector<std::string> ids;
        for (std::size_t x = 0; x < c_.components.size(); ++x) {
            if (c_.components[x].id == id) return static_cast<std::int64_t>(x);
            ids.push_back(c_.components[x].id);
        }
        fail(path, in_quotes(id) + " is not a component" + did_you_mean(id, ids));
    }

    void switches(const json& j) {
        object(j, "$.switches");
        for (const auto& [key, value] : j.items()) {
            const std::string path = field("$.switches", key);
            std::int64_t word = -1;
            // The whole key has to be a number: "12x" stops at the x and is refused, and so are a
            // leading blank and a plus sign. "-3" parses but fails the range test.
            const auto r = std::from_chars(key.data(), key.data() + key.size(), word);
            if (r.ec != std::errc{} || r.ptr != key.data() + key.size() || word < 0 ||
                word > kMaxSwitchWord)
                fail(path, "a switch is a KEL_DBGOUT word number from 0 to " +
                               std::to_string(kMaxSwitchWord));
            c_.switches[word] = integer(value, path);
        }
    }

    // A string may only be "yes" or "no" here; lists are given as JSON arrays, not in the comma
    // form of parse_gate. An empty array is accepted and answers yes to no message. Repeated
    // numbers are kept, which changes nothing since says_yes only looks for a match.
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

    // Keeps the order of the case and any repeats. The pointers stored lead into the constant
    // routine table, so they stay valid for the whole run.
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
                // Short names are offered in the message, though find_routine accepts the full
                // names too.
                std::string list;
                std::vector<std::string> names;
                for (const RoutineInfo& k : routine_catalogue()) {
                    names.emplace_back(short_name(k.name));
                    list += (list.empty() ? "" : ", ") + names.back();
                }
                fail(path, "unknown routine " + in_quotes(name) + did_you_mean(name, names) +
                               " (known: " + list + ")");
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

    // The name of every block a case may give.
    static std::vector<std::string> all_block_names() {
        std::vector<std::string> names;
        for (const BlockInfo& b : block_catalogue()) names.push_back(block_name(b));
        return names;
    }

    // Every block the case's routines read or write.
    std::set<std::int64_t> used_slots() const {
        // A set, so a slot shared by several routines counts once and the slots come out in rising
        // order: GM081 with GM081E gives 178, 179, 360 and 480.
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
            // A name is tried first; any other key must be a slot number in full, which also
            // selects the flat form later on.
            if (auto named = named_block_slot(key)) {
                slot = *named;
            } else {
                const auto r = std::from_chars(key.data(), key.data() + key.size(), slot);
                if (r.ec != std::errc{} || r.ptr != key.data() + key.size())
                    fail(path, "unknown block" + did_you_mean(key, all_block_names()) +
                                   " (the routines named use " + used_block_names() +
                                   "; a slot number gives a block's flat form)");
                // Looked up only to choose the message: the charge and index blocks exist but are
                // derived from the components, so they get a reason of their own.
                const HostBlock* host = find_host_block(slot);
                if (!find_block(slot))
                    fail(path, host && host->kind != HostBlockKind::Ids
                                   ? "the charge and index blocks come from the components"
                                   : "no routine uses slot " + key);
            }
            // Catches one block given under its name and its number, such as "GMELCM" with "178".
            // The failed emplace keeps the first key, which the message then quotes.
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

    // Works in stages: match the given fields to slots, refuse those no routine uses, check the
    // total size, fill each block with start values, and only then read the typed words over them.
    void lay_out_blocks(const json& j) {
        const std::map<std::int64_t, std::string> given = block_fields(j);
        std::set<std::int64_t> slots = used_slots();
        // A block no routine reads would change nothing: the user meant something else.
        for (const auto& [slot, key] : given)
            if (!slots.count(slot))
                fail(field("$.blocks", key),
                     block_name(*find_block(slot)) +
                         " is read by none of the routines named (they use " + used_block_names() +
                         ")");
        for (const auto& [slot, key] : given) slots.insert(slot);
        for (std::int64_t slot : slots) c_.blocks[slot]; // sizes only, nothing allocated yet
        // Only the slots and the counts are needed for the sum, so a case that is too big is
        // refused here and not by a failed allocation. A need equal to the limit passes.
        const __int128 need = store_words_needed(c_);
        if (need > limit_) {
            const BlockInfo* largest = nullptr;
            // Finds the block to name in the message. Only a strictly larger block replaces the
            // current one, so on a tie the lowest slot is named.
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
        // Covers the blocks the case does not give as well, so the routines find every block they
        // use filled.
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
            TypedWords& typed = c_.typed[slot];
            // No word counts as typed until a reader marks it. Without a document the list of
            // places stays empty, which TypedWords::location answers as unknown.
            typed.typed.assign(words.size(), false);
            if (doc_) typed.where.assign(words.size(), SourceLocation{});
            typed.flat = !named_block_slot(key);
            const TypedSink sink{doc_, &typed};
            if (named_block_slot(key))
                read_named_block(key, j[key], path, c_.counts, c_.names, charges_, c_.marker, words,
                                 sink);
            else
                read_flat_block(*find_block(slot), j[key], path, c_.marker, words, sink);
        }
    }

  public:
    // `doc` gives the locations of the values; nullptr leaves them unknown.
    Parser(const ReadOptions& options, const LocatedJson* doc)
        : limit_(options.store_limit > 0 ? options.store_limit : store_limit()), doc_(doc) {}

  private:
    // Unknown when there is no document to look in.
    SourceLocation where(const json& j) const { return doc_ ? doc_->where(j) : SourceLocation{}; }

    Case c_;
    // By component, in the order of the case; filled by components().
    std::vector<double> charges_;
    // As wide as the sum of store words, so the two compare without narrowing.
    __int128 limit_;
    // Not owned: read_case holds the document for as long as the Parser lives. Null when places
    // are not wanted.
    const LocatedJson* doc_;
};

} // namespace

Case read_case(std::string_view text, const std::string& source, const ReadOptions& options) {
    // Declared outside the try so that the handler can still look up a path in it. It stays empty
    // if the text itself cannot be parsed.
    std::optional<LocatedJson> doc;
    try {
        doc.emplace(text);
        Case c = Parser{options, options.locate ? &*doc : nullptr}.run(doc->root());
        c.source = source;
        return c;
    } catch (const Refusal& r) {
        // The place the refusal carries is preferred; failing that, the path is looked up in the
        // document, if there is one.
        SourceLocation where = r.where.known() || !doc ? r.where : doc->where_path(r.path);
        if (!options.locate) where = {};
        throw BadInput(source, r.path, r.what, where);
    }
}

std::int64_t store_limit() {
    return emu::kStoreWords - emu::kReservedWords;
}

// The list counts only for Kind::Numbers; otherwise the answer is the same for every number.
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
    // The test is <= so that an empty last item is still seen: for "1," the second round starts at
    // the end, finds no number and is refused, as is an empty text. For "1,3" from goes 0, 2, 4
    // and the loop ends.
    while (from <= text.size()) {
        // With no further comma find gives npos, which min turns into the end of the text.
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

// Uses the slots of c.blocks and not the lengths of its vectors, so it can be called before they
// are sized. Summed in 128 bits so that large counts do not overflow before they are compared with
// the limit.
__int128 store_words_needed(const Case& c) {
    const __int128 guards = 2 * emu::kGuardWords;
    __int128 need = 0;
    // The host's own blocks are in every case. With 3 components and 2 data sets they take 6 words
    // for the charges, 6 for the IDs and 3 for each of the three index blocks, 21 in all, plus
    // guards for five blocks.
    for (const HostBlock& h : host_blocks()) need += host_block_words(h, c.counts) + guards;
    for (const auto& [slot, words] : c.blocks)
        need += block_words_wide(*find_block(slot), c.counts) + guards;
    return need;
}

} // namespace tobrix::engine
