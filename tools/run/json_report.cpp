/*
 * Turns the result of a run into one JSON document, built as a tree in memory that the caller then
 * prints. Small helpers each convert one kind of record, routine_json gathers them for a routine,
 * and to_json adds the run's own fields, the notes and the final blocks. The tree keeps keys in
 * the order they are added, so the order of the assignments is the order of the document. A last
 * pass over the finished tree makes its strings and keys valid UTF-8.
 */
#include "run/json_report.h"

#include <cmath>

#include "engine/block_forms.h"
#include "engine/engine.h"
#include "engine/safe_text.h"
#include "run/report_text.h"

namespace tobrix::run {

// NaN and the infinities go out as strings because the JSON library dumps such numbers as null,
// which here already stands for the marker.
nlohmann::ordered_json value_json(const engine::Value& v) {
    if (!v) return nullptr;
    if (std::isnan(*v)) return "nan";
    if (std::isinf(*v)) return *v > 0 ? "inf" : "-inf";
    return *v;
}

namespace {

using json = nlohmann::ordered_json;
using namespace engine;

// Starting from an explicit array makes an empty list come out as []; a default json would come
// out as null. The other lists of the document start the same way.
json sides_json(const std::vector<Side>& sides) {
    json j = json::array();
    for (const Side& s : sides) j.push_back(s);
    return j;
}

// The fields that name an element, added to `j`.
void add_element(json& j, const Element& e) {
    j["block"] = e.block;
    j["slot"] = e.slot;
    j["element"] = e.index;
    // From here on a field the element lacks is left out altogether, whereas optional_json keeps
    // the key and writes null.
    if (e.data_set) j["data_set"] = *e.data_set;
    j["sides"] = sides_json(e.sides);
    if (e.coefficient) j["coefficient"] = *e.coefficient;
    if (e.word) j["word"] = *e.word;
    if (e.field) j["field"] = *e.field;
}

json optional_json(const std::optional<std::int64_t>& v) {
    return v ? json(*v) : json(nullptr);
}

json location_json(const StoreLocation& l) {
    return {{"store_word", l.store_word},
            {"slot", optional_json(l.slot)},
            {"element", optional_json(l.element)}};
}

// "line" and "column" of a place in the case file, null when unknown, added to `j`.
void add_source_location(json& j, const SourceLocation& l) {
    j["line"] = l.known() ? json(l.line) : json(nullptr);
    j["column"] = l.known() ? json(l.column) : json(nullptr);
}

json typed_json(const std::optional<Typed>& t) {
    if (!t) return nullptr;
    json j = {{"value", value_json(t->value)}};
    add_source_location(j, t->where);
    if (!t->source.empty()) j["source"] = t->source; // only where the case gave one
    return j;
}

json note_json(const Note& n) {
    json j = {{"kind", note_kind_name(n.kind)},
              {"routine", n.routine.empty() ? json(nullptr) : json(n.routine)}};
    // Stays null for a note that concerns no element, so the key is present either way.
    json e = nullptr;
    if (n.element) {
        e = json::object();
        add_element(e, *n.element);
    }
    j["element"] = std::move(e);
    j["values"] = json::array();
    for (const Value& v : n.values) j["values"].push_back(value_json(v));
    add_source_location(j, n.where);
    j["message"] = n.message;
    return j;
}

json coverage_json(const Coverage& c) {
    json j = {{"block", c.block},
              {"family", c.family},
              {"coefficients", c.coefficients},
              {"pairs", c.pairs()},
              {"one_direction", c.one_direction},
              {"both_directions", c.both_directions},
              {"not_given", c.not_given}};
    // null is also the marker: "not_given_alike" tells the two apart.
    j["not_given_alike"] = c.not_given_value.has_value();
    // The outer optional says whether there is a common value, the inner one whether that value is
    // the marker. No common value gives false and null, a common marker gives true and null, a
    // common 1.5 gives true and 1.5.
    j["not_given_value"] = c.not_given_value ? value_json(*c.not_given_value) : json(nullptr);
    return j;
}

json summary_json(const Summary& s) {
    return {{"pairs_visited", s.pairs_visited},
            {"pairs_unchanged", s.pairs_unchanged},
            {"values_changed", s.values_changed},
            {"warnings_issued", s.warnings_issued},
            {"warnings_not_issued", s.warnings_not_issued}};
}

json warning_json(const Warning& w) {
    return {{"routine", w.routine},
            {"identifier", w.identifier},
            {"number", w.number},
            {"class", w.message_class},
            {"template", w.template_id},
            {"kind", warning_kind_name(w.kind)},
            {"block", w.block},
            {"sides", sides_json(w.sides)},
            {"data_set", optional_json(w.data_set)},
            {"value", value_json(w.value)},
            {"pair", w.pair ? json(*w.pair) : json(nullptr)},
            {"issued", w.issued},
            {"lines", w.lines}};
}

json change_json(const Change& ch) {
    json j = {{"area", ch.area}, {"index", ch.index}};
    // A change carries either "element" or "item", never both, so a reader can tell the two cases
    // by which key is present.
    if (ch.element) {
        json e = json::object();
        add_element(e, *ch.element);
        j["element"] = std::move(e);
    } else {
        j["item"] = ch.item;
    }
    j["real"] = ch.real;
    // "real" decides how both fields are to be read: as values, with null for the marker, or as
    // the stored words unconverted.
    j["before"] = ch.real ? value_json(ch.before_value) : json(ch.before_word);
    j["after"] = ch.real ? value_json(ch.after_value) : json(ch.after_word);
    if (ch.provenance) {
        j["provenance"] = provenance_name(*ch.provenance);
        j["provenance_label"] = provenance_label(*ch.provenance);
    }
    // Within an element, null means that the case typed nothing there; for a change outside one
    // the key is missing.
    if (ch.element) j["typed"] = typed_json(ch.typed);
    return j;
}

json pair_json(const Pair& p) {
    json j = json::object();
    add_element(j, p.first);
    // The fields added above describe the first element, so of the second only the index is
    // written.
    j["other_element"] = p.second_index;
    // These braces make an array of two. The JSON library would build an object instead if both
    // items were themselves two-item arrays starting with a string, which value_json and
    // typed_json never return.
    j["given"] = {value_json(p.given[0]), value_json(p.given[1])};
    j["final"] = {value_json(p.final[0]), value_json(p.final[1])};
    j["kept"] = value_json(p.kept);
    j["provenance"] = provenance_name(p.provenance);
    j["provenance_label"] = provenance_label(p.provenance);
    j["typed"] = {typed_json(p.typed[0]), typed_json(p.typed[1])};
    j["typing"] = typing_name(p.typing);
    if (const std::string_view source = kept_source(p); !source.empty()) j["kept_source"] = source;
    return j;
}

json routine_json(const RoutineResult& r) {
    json j = {{"routine", r.name}, {"skipped", r.skipped}};
    j["warnings"] = json::array();
    // Nothing is filtered here: a warning that was not issued is listed too, and its "issued"
    // field tells it apart.
    for (const Warning& w : r.warnings) j["warnings"].push_back(warning_json(w));
    j["changes"] = json::array();
    for (const Change& ch : r.changes) j["changes"].push_back(change_json(ch));
    j["pairs"] = json::array();
    for (const Pair& p : r.pairs) j["pairs"].push_back(pair_json(p));
    j["sibling_calls"] = json::array();
    for (const SiblingCall& s : r.sibling_calls)
        j["sibling_calls"].push_back({{"routine", s.routine},
                                      {"mode", s.mode},
                                      {"host_count_cell", s.host_count_cell},
                                      {"charge", location_json(s.charge)},
                                      {"three", location_json(s.three)},
                                      {"one", location_json(s.one)}});
    j["coverage"] = json::array();
    for (const Coverage& c : r.coverage) j["coverage"].push_back(coverage_json(c));
    j["summary"] = summary_json(r.summary);
    return j;
}

json gate_json(const GatePolicy& g) {
    // The result is a string for yes and no but the message numbers themselves otherwise, so a
    // reader has to check the type. Without a default case, a compiler can warn when a new kind is
    // not handled.
    switch (g.kind) {
    case GatePolicy::Kind::Yes:
        return "yes";
    case GatePolicy::Kind::No:
        return "no";
    case GatePolicy::Kind::Numbers:
        return g.numbers;
    }
    return nullptr;
}

// Every string made valid UTF-8 (a Latin-1 file name, a delimiter byte), escaped as in every
// other format, so that one odd byte cannot make the document unwritable.
void make_valid_utf8(json& j) {
    if (j.is_string()) {
        std::string& s = j.get_ref<std::string&>();
        s = engine::valid_utf8(s);
    } else if (j.is_array()) {
        for (json& e : j) make_valid_utf8(e);
    } else if (j.is_object()) {
        bool keys_valid = true;
        for (auto& [key, value] : j.items()) {
            // Values are repaired in place and on every turn, even after a bad key was found; only
            // the key test on the next line is cut short.
            make_valid_utf8(value);
            keys_valid = keys_valid && engine::valid_utf8(key) == key;
        }
        if (keys_valid) return;
        // Keys cannot be changed in place, so the object is rebuilt in the same order, moving over
        // the values already repaired. If two keys become the same text, the later value replaces
        // the earlier.
        json fixed = json::object();
        for (auto& [key, value] : j.items()) fixed[engine::valid_utf8(key)] = std::move(value);
        j = std::move(fixed);
    }
}

} // namespace

json to_json(const Result& result) {
    json doc;
    doc["format"] = kJsonFormat;
    doc["tool"] = {{"name", "tobrix-run"}, {"version", tool_version()}};
    doc["library"] = result.library;
    doc["source"] = result.source;
    doc["title"] = result.title.empty() ? json(nullptr) : json(result.title);
    doc["description"] = result.description.empty() ? json(nullptr) : json(result.description);
    doc["components"] = json::array();
    for (const CaseComponent& x : result.components)
        doc["components"].push_back(
            {{"id", x.id}, {"charge", x.charge}, {"kind", component_kind(x.charge)}});
    const Settings& s = result.settings;
    json switches = json::object();
    // JSON keys must be strings, so word 7 becomes the key "7".
    for (const auto& [word, value] : s.switches) switches[std::to_string(word)] = value;
    // The delimiter is wrapped in a string because a bare char would be stored as a number: a
    // comma would appear as 44.
    doc["settings"] = {{"data_sets", s.data_sets},
                       {"marker", s.marker},
                       {"tolerance", s.tolerance},
                       {"mode", s.mode},
                       {"switches", std::move(switches)},
                       {"designated", s.designated ? json(*s.designated) : json(nullptr)},
                       {"delimiter", std::string(1, s.delimiter)},
                       {"gate", gate_json(s.gate)}};
    doc["routines"] = json::array();
    for (const RoutineResult& r : result.routines) doc["routines"].push_back(routine_json(r));
    doc["summary"] = summary_json(result.summary);
    doc["notes"] = json::array();
    for (const Note& n : result.notes) doc["notes"].push_back(note_json(n));
    // The final blocks in named form, as a case gives them.
    engine::Counts counts;
    engine::Names names;
    // Must run before the loop, which needs the filled counts and names to write each block.
    engine::result_layout(result, counts, names);
    json blocks = json::object(), words = json::array();
    for (const FinalBlock& b : result.blocks) {
        json flat = json::array();
        std::vector<double> raw;
        // Two copies are made: for the words 1.5 and marker, flat gets 1.5 and null, while raw
        // gets 1.5 and the run's marker number, since write_named_block is handed plain numbers
        // and the marker to recognise.
        for (const Value& v : b.words) {
            flat.push_back(value_json(v));
            raw.push_back(v.value_or(s.marker));
        }
        // The result of find_block is used directly, so each final block's slot must be one it
        // knows.
        blocks[b.name] =
            engine::write_named_block(*engine::find_block(b.slot), raw, counts, names, s.marker);
        words.push_back({{"slot", b.slot}, {"name", b.name}, {"words", std::move(flat)}});
    }
    doc["blocks"] = std::move(blocks);
    doc["final_words"] = std::move(words);
    json cells = json::object();
    // Names and cells are matched by position, so both lists must keep the same order.
    for (std::size_t k = 0; k < kSizeCellNames.size(); ++k)
        cells[std::string(kSizeCellNames[k])] = result.size_cells[k];
    doc["size_cells"] = std::move(cells);
    // Has to stay last: a string added to the document after this pass would not be repaired.
    make_valid_utf8(doc);
    return doc;
}

} // namespace tobrix::run
