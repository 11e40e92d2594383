/*
 * Turns parsed CSV tables into a JSON case, optionally laid over a base case. Component IDs are
 * collected first, from the tables or else the base, because each side of a block entry is checked
 * against them. Long-form rows and matrix cells then take one path: the label is resolved to a
 * block, the sides to IDs, and the value is stored by block, element, record part and data set.
 * Only when the tables are read does the last step choose between one value and a list per data
 * set, and merge the base. Bad input throws BadInput, mostly with the offending cell's location.
 */
#include "run/table/case_import.h"

#include <charconv>
#include <cmath>
#include <set>

#include "engine/block_forms.h"
#include "engine/case_model.h"
#include "engine/catalogue.h"
#include "engine/errors.h"

namespace tobrix::run {

namespace {

using engine::BadInput;
using engine::BlockInfo;
using engine::Keyed;
using engine::SourceLocation;
using ojson = nlohmann::ordered_json;

[[noreturn]] void fail(const CsvTable& t, const SourceLocation& at, const std::string& what) {
    throw BadInput(t.source, "", what, at);
}

std::string quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// The export writes a cell that a spreadsheet would take for a formula with a leading quote;
// reading it back, the quote goes again.
std::string unneutralised(const std::string& s) {
    // Only a quote followed by one of these characters is dropped: "'-1.5" becomes "-1.5", while
    // "'abc" keeps its quote as part of the text.
    if (s.size() >= 2 && s[0] == '\'' &&
        std::string_view("=+-@\t\r").find(s[1]) != std::string::npos)
        return s.substr(1);
    return s;
}

// A cell's value as the case writes it; nullopt for an empty cell.
std::optional<ojson> cell_value(const CsvTable& t, const CsvField& f) {
    const std::string s = unneutralised(f.text);
    if (s.empty()) return std::nullopt;
    // These words are matched before any parsing because from_chars would itself read nan and inf
    // as doubles, which JSON has no number for.
    for (const char* word : {"missing", "default", "nan", "inf", "-inf"})
        if (s == word) return ojson(s);
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec == std::errc::result_out_of_range)
        fail(t, f.at, quoted(s) + " does not fit in a double");
    // The whole cell must be consumed, so "1.5x" and "1,5" fail. The isfinite test catches
    // spellings that from_chars accepts but the word list does not, such as "INF" or "infinity".
    if (r.ec != std::errc{} || r.ptr != s.data() + s.size() || !std::isfinite(v))
        fail(t, f.at, "expected a number, missing, default, nan, inf or -inf, not " + quoted(s));
    return ojson(v);
}

// A block as a table names it: the key it goes under in the case, and the word of a record.
struct BlockRef {
    std::string key;
    const BlockInfo* block;
    std::string part; // record key ("2", "NRTL(5)"); empty for a single value
    bool view = false;
};

// Resolves a label in one of four forms: a view's name, a bare block name, a name with "
// coefficient N" or " word N", or a name with "(N)". For "NRTL(5)" the parenthesis is at 4, the
// text between is "5", and the record key is asked for at index 4, since tables count from 1 and
// record_key from 0.
BlockRef block_ref(const CsvTable& t, const CsvField& f) {
    const std::string& label = f.text;
    if (const engine::BlockView* v = engine::find_view(label))
        return {label, engine::find_block(v->slot), "", true};
    std::string name = label, part;
    std::int64_t number = 0;
    // Splits the label at the word and sets name and number as a side effect. In "X word 12" the
    // match is at 1, so the name is "X" and the digits start at 1 + 4 + 2 = 7. Returns false with
    // both untouched when the word is absent.
    auto suffix = [&](const std::string& word) {
        const std::size_t at = label.find(" " + word + " ");
        if (at == std::string::npos) return false;
        name = label.substr(0, at);
        const std::string n = label.substr(at + word.size() + 2);
        const auto r = std::from_chars(n.data(), n.data() + n.size(), number);
        if (r.ec != std::errc{} || r.ptr != n.data() + n.size())
            fail(t, f.at, "expected \"" + word + " N\" after the block's name in " + quoted(label));
        return true;
    };
    const bool coefficient = suffix("coefficient");
    const bool word = !coefficient && suffix("word");
    const std::size_t paren = label.find('(');
    if (!coefficient && !word && paren != std::string::npos && label.back() == ')') {
        name = label.substr(0, paren);
        const std::string n = label.substr(paren + 1, label.size() - paren - 2);
        const auto r = std::from_chars(n.data(), n.data() + n.size(), number);
        if (r.ec != std::errc{} || r.ptr != n.data() + n.size())
            fail(t, f.at, "expected a field number in " + quoted(label));
    }
    const auto slot = engine::named_block_slot(name);
    // Views were returned above when they were the whole label, so one found here carries a suffix
    // and is refused: a view takes no part number.
    if (!slot || engine::find_view(name)) fail(t, f.at, "unknown block " + quoted(label));
    const BlockInfo* b = engine::find_block(*slot);
    const engine::ShapeTraits& traits = engine::traits(b->shape);
    const bool field = !coefficient && !word && paren != std::string::npos;
    const engine::Part wanted = coefficient ? engine::Part::Coefficient
                                : word      ? engine::Part::Word
                                : field     ? engine::Part::Field
                                            : engine::Part::None;
    // The way the label names a part must agree with the block's shape. A bare name on a block of
    // records is refused as well, since one cell could not say which part it fills.
    if (wanted != traits.part) {
        if (traits.part == engine::Part::None)
            fail(t, f.at, name + " holds single values: name it alone");
        fail(t, f.at,
             name + " holds " + std::to_string(traits.words) + " " + std::string(traits.noun) +
                 " an element: name one, as in " + quoted(engine::record_key(*b, 0)) +
                 (traits.part == engine::Part::Field
                      ? ""
                      : " after \"" + name + " " +
                            (traits.part == engine::Part::Coefficient ? std::string("coefficient")
                                                                      : std::string("word")) +
                            "\""));
    }
    if (wanted != engine::Part::None) {
        // The parsers above accept 0 and negative numbers, so the lower bound matters as much as
        // the upper one: number - 1 is used as an index next.
        if (number < 1 || number > traits.words)
            fail(t, f.at,
                 name + " has " + std::string(traits.noun) + " 1 to " +
                     std::to_string(traits.words));
        part = engine::record_key(*b, number - 1);
    }
    return {name, b, part, false};
}

// A value with the place it was read from, kept so that a second value for the same spot can name
// the first.
struct Cell {
    ojson value;
    SourceLocation at;
};

// One element of a block as the tables give it: its values by record part and data set (0 for
// every data set).
struct ElementAcc {
    ojson sides; // an ID (per component) or the entry's sides
    // Record part, then data set, then value. Single values and views use the empty string as
    // their part. A part holds either the key 0 alone or data sets from 1 up; put refuses the mix.
    std::map<std::string, std::map<std::int64_t, Cell>> parts;
    std::optional<std::string> source;
    std::string file;
    // Where the first non-empty value of the element was read; together with file it becomes the
    // element's origin in the result.
    SourceLocation at;
};

// Elements stay in the order first met, which is the order they are written in. The index holds
// positions rather than pointers, because the vector moves its elements as it grows.
struct BlockAcc {
    const BlockInfo* block;
    bool view;
    std::vector<ElementAcc> elements;
    std::map<std::string, std::size_t> index; // sides' text -> element
};

// Collects the tables into blocks_ and writes the case at the end. It gathers state as it goes, so
// one instance serves one import.
class Importer {
  public:
    explicit Importer(const ImportOptions& o) : options_(o) {}

    ImportedCase run(const std::vector<CsvTable>& tables) {
        // Component tables are read in a pass of their own, so they may stand anywhere in the
        // list. With at least one of them the base's components are not consulted, neither for
        // checking sides nor in the output.
        for (const CsvTable& t : tables)
            if (kind(t) == Kind::Components) components(t);
        if (!have_components_) base_components();
        for (const CsvTable& t : tables) {
            const Kind k = kind(t);
            if (k == Kind::Long) long_form(t);
            if (k == Kind::Matrix) matrix(t);
        }
        return emit();
    }

  private:
    enum class Kind { Empty, Components, Long, Matrix };

    // The header row alone decides. Whatever is neither exactly id,charge nor has a "block" column
    // counts as a matrix, so a header "ID,charge" is read as a matrix of a block called "ID".
    static Kind kind(const CsvTable& t) {
        if (t.rows.empty()) return Kind::Empty;
        const auto& h = t.rows[0].fields;
        if (h.size() == 2 && h[0].text == "id" && h[1].text == "charge") return Kind::Components;
        for (const CsvField& f : h)
            if (f.text == "block") return Kind::Long;
        return Kind::Matrix;
    }

    // Keeps ids_, used to check sides, in step with components_, the array that is written out. An
    // ID repeated in a table fails, also when the two rows are in different component tables.
    void add_component(const CsvTable* t, const SourceLocation& at, const std::string& id,
                       const ojson& charge) {
        if (ids_.count(id)) {
            if (t) fail(*t, at, "component " + quoted(id) + " is given twice");
            return;
        }
        ids_.insert(id);
        components_.push_back({{"id", id}, {"charge", charge}});
    }

    void components(const CsvTable& t) {
        have_components_ = true;
        for (std::size_t r = 1; r < t.rows.size(); ++r) {
            const CsvRow& row = t.rows[r];
            if (row.fields.size() != 2)
                fail(t, row.at,
                     "expected 2 fields (id,charge), found " + std::to_string(row.fields.size()));
            const CsvField& charge = row.fields[1];
            const auto v = cell_value(t, charge);
            // cell_value also lets words such as missing or nan through, as strings; a charge has
            // to be a real number, so they are refused here along with an empty cell.
            if (!v || !v->is_number())
                fail(t, charge.at, "expected the component's charge, a number");
            // A whole charge is written as the integer it is.
            const std::string text = unneutralised(charge.text);
            std::int64_t whole = 0;
            const auto parsed = std::from_chars(text.data(), text.data() + text.size(), whole);
            // "2" is consumed whole and becomes the integer 2. In "2.0" the integer parse stops at
            // the point, so the double from cell_value is kept.
            const bool integer =
                parsed.ec == std::errc{} && parsed.ptr == text.data() + text.size();
            add_component(&t, row.fields[0].at, unneutralised(row.fields[0].text),
                          integer ? ojson(whole) : *v);
        }
    }

    // Fills only ids_. components_ stays empty, because emit copies the base's own array, with
    // whatever else its entries hold.
    void base_components() {
        if (!options_.base || !options_.base->contains("components") ||
            !(*options_.base)["components"].is_array())
            throw BadInput("import", "",
                           "no components: give a table with the header id,charge, or --into a "
                           "case that has them");
        for (const ojson& c : (*options_.base)["components"])
            if (c.is_object() && c.contains("id") && c["id"].is_string()) ids_.insert(c["id"]);
    }

    // A side as the tables write it: "H2O" or "NA+ CL-".
    ojson side(const CsvTable& t, const CsvField& f) {
        const std::string s = unneutralised(f.text);
        std::vector<std::string> ids;
        std::size_t from = 0;
        // The bound is <= so that a trailing space yields an empty last piece: "H2O " gives "H2O"
        // and "", which is refused below. An empty cell gives one empty piece and fails the same
        // way.
        while (from <= s.size()) {
            const std::size_t to = std::min(s.find(' ', from), s.size());
            ids.push_back(s.substr(from, to - from));
            from = to + 1;
        }
        if (ids.size() > 2 ||
            std::any_of(ids.begin(), ids.end(), [](auto& x) { return x.empty(); }))
            fail(t, f.at,
                 "expected a component ID or an electrolyte \"CATION ANION\", not " + quoted(s));
        for (const std::string& id : ids)
            if (!ids_.count(id)) fail(t, f.at, quoted(id) + " is not a component");
        if (ids.size() == 1) return ids[0];
        // A list of two strings makes a JSON array, here ["NA+","CL-"], cation first as in the
        // cell. A single component stays a plain string, and later code tells the two apart by
        // is_string.
        return ojson{ids[0], ids[1]};
    }

    // The inverse of side, used to build lookup keys and to compare elements as text.
    static std::string side_text(const ojson& s) {
        return s.is_string() ? s.get<std::string>()
                             : s[0].get<std::string>() + " " + s[1].get<std::string>();
    }

    // Returns 0 for an empty cell, meaning every data set. A written "0" is refused, so that
    // meaning can only come from leaving the cell empty.
    std::int64_t data_set(const CsvTable& t, const CsvField& f) {
        if (f.text.empty()) return 0;
        std::int64_t s = 0;
        const auto r = std::from_chars(f.text.data(), f.text.data() + f.text.size(), s);
        if (r.ec != std::errc{} || r.ptr != f.text.data() + f.text.size() || s < 1 ||
            s > engine::kMaxDataSets)
            fail(t, f.at,
                 "expected a data set from 1 to " + std::to_string(engine::kMaxDataSets) +
                     ", or nothing for every data set");
        // The highest number seen sets the case's count when nothing else gives one. It is
        // recorded before the value is looked at, so a row with an empty value counts too.
        highest_set_ = std::max(highest_set_, s);
        return s;
    }

    // Both table forms store their values through here, which is why duplicates are found across
    // tables and between a matrix and a long-form table.
    void put(const CsvTable& t, const BlockRef& b, const std::vector<ojson>& sides,
             const SourceLocation& at, std::int64_t set, const CsvField& value_field,
             const CsvField* source) {
        const auto value = cell_value(t, value_field);
        // Returning before the block is created matters: a block whose cells are all empty never
        // enters blocks_, and so does not displace the base's block.
        if (!value) return;
        const engine::ShapeTraits& traits = engine::traits(b.block->shape);
        if (set > 0 && !traits.data_sets)
            fail(t, at, b.key + " has no data sets: leave data_set empty");
        auto [it, fresh] = blocks_.try_emplace(b.key, BlockAcc{b.block, b.view, {}, {}});
        (void)fresh;
        BlockAcc& acc = it->second;
        std::string key;
        // The key follows the order of the sides: "NA+ CL-/H2O/" and "H2O/NA+ CL-/" are two
        // elements, not one.
        for (const ojson& s : sides) key += side_text(s) + "/";
        auto [e, added] = acc.index.try_emplace(key, acc.elements.size());
        if (added) {
            ElementAcc el;
            el.sides = traits.keyed == Keyed::Component ? sides[0] : ojson(sides);
            el.at = at;
            el.file = t.source;
            acc.elements.push_back(std::move(el));
        }
        ElementAcc& el = acc.elements[e->second];
        auto& sets = el.parts[b.part];
        if (auto same = sets.find(set); same != sets.end())
            fail(t, value_field.at,
                 "this value is given twice (also at " + engine::location_text(same->second.at) +
                     ")");
        // The same data set was ruled out just above, so a stored 0 here means a general value
        // meeting a specific one, and the second half is the reverse case. The check is per record
        // part: one part may hold for every data set while another part of the same element
        // varies.
        if (sets.count(0) || (set == 0 && !sets.empty()))
            fail(t, value_field.at,
                 "a value for every data set and one for a single data set of the same element");
        sets[set] = {*value, value_field.at};
        if (source && !source->text.empty()) {
            if (traits.keyed == Keyed::Component)
                fail(t, source->at, "a source is kept for pair and triple entries only");
            const std::string text = unneutralised(source->text);
            // The source belongs to the whole entry, not to one value. Rows for other parts or
            // data sets may repeat it or leave it empty, but may not name a different one.
            if (el.source && *el.source != text)
                fail(t, source->at, "another source for the same entry");
            el.source = text;
        }
    }

    static std::size_t arity(const BlockInfo& b) {
        const Keyed k = engine::traits(b.shape).keyed;
        return k == Keyed::Component ? 1 : k == Keyed::Triple ? 3 : 2;
    }

    // Columns are found by name, so their order is free. side3 and source may be absent; side2
    // must be there even if only per-component blocks are given, whose rows leave it empty.
    void long_form(const CsvTable& t) {
        std::map<std::string, std::size_t> col;
        static const std::set<std::string> known = {"block",    "side1", "side2", "side3",
                                                    "data_set", "value", "source"};
        for (std::size_t k = 0; k < t.rows[0].fields.size(); ++k) {
            const CsvField& f = t.rows[0].fields[k];
            if (!known.count(f.text))
                fail(t, f.at,
                     "unknown column " + quoted(f.text) +
                         " (known: block, side1, side2, side3, data_set, value, source)");
            if (!col.emplace(f.text, k).second)
                fail(t, f.at, "column " + quoted(f.text) + " twice");
        }
        for (const char* needed : {"block", "side1", "side2", "data_set", "value"})
            if (!col.count(needed))
                fail(t, t.rows[0].at,
                     std::string("no column ") + quoted(needed) +
                         " (a long-form table has block, side1, side2, data_set, "
                         "value and optionally side3, source)");
        const std::size_t width = t.rows[0].fields.size();
        for (std::size_t r = 1; r < t.rows.size(); ++r) {
            const CsvRow& row = t.rows[r];
            // Checked before any cell is fetched, since the lookup below indexes the row with
            // positions taken from the header.
            if (row.fields.size() != width)
                fail(t, row.at,
                     "expected " + std::to_string(width) + " fields, found " +
                         std::to_string(row.fields.size()));
            auto cell = [&](const char* name) -> const CsvField* {
                auto c = col.find(name);
                return c == col.end() ? nullptr : &row.fields[c->second];
            };
            const BlockRef b = block_ref(t, *cell("block"));
            // A view is addressed by two sides whatever the shape of the block behind it.
            const std::size_t n = b.view ? 2 : arity(*b.block);
            std::vector<ojson> sides;
            const char* side_columns[] = {"side1", "side2", "side3"};
            for (std::size_t k = 0; k < 3; ++k) {
                const CsvField* f = cell(side_columns[k]);
                const bool wanted = k < n;
                if (wanted && (!f || f->text.empty()))
                    fail(t, f ? f->at : row.at,
                         b.key + " needs " + std::to_string(n) + " side" + (n == 1 ? "" : "s"));
                if (!wanted && f && !f->text.empty())
                    fail(t, f->at,
                         b.key + " takes " + std::to_string(n) + " side" + (n == 1 ? "" : "s"));
                if (wanted) sides.push_back(side(t, *f));
            }
            if (engine::traits(b.block->shape).keyed == Keyed::Component && !sides[0].is_string())
                fail(t, cell("side1")->at, b.key + " is per component: name one component");
            put(t, b, sides, row.at, data_set(t, *cell("data_set")), *cell("value"),
                cell("source"));
        }
    }

    // The corner cell names the block, row heads give side1 and column heads side2. As the label
    // goes through block_ref, a matrix can also hold one record part of a pair block.
    void matrix(const CsvTable& t) {
        const CsvRow& head = t.rows[0];
        std::string label = head.fields[0].text;
        std::int64_t set = 0;
        // In "GMELCM data set 2" the marker is 10 characters long, so what follows it is "2" and
        // the label shrinks to "GMELCM". The new fields keep the corner cell's location for error
        // messages.
        if (const std::size_t at = label.find(" data set "); at != std::string::npos) {
            CsvField n{label.substr(at + 10), head.fields[0].at};
            set = data_set(t, n);
            label = label.substr(0, at);
        }
        const BlockRef b = block_ref(t, CsvField{label, head.fields[0].at});
        if (!b.view && arity(*b.block) != 2)
            fail(t, head.fields[0].at, b.key + " is not a block of pairs: give it in long form");
        std::vector<ojson> columns;
        for (std::size_t k = 1; k < head.fields.size(); ++k)
            columns.push_back(side(t, head.fields[k]));
        for (std::size_t r = 1; r < t.rows.size(); ++r) {
            const CsvRow& row = t.rows[r];
            if (row.fields.size() != head.fields.size())
                fail(t, row.at,
                     "expected " + std::to_string(head.fields.size()) +
                         " fields like the header, found " + std::to_string(row.fields.size()));
            const ojson first = side(t, row.fields[0]);
            for (std::size_t k = 1; k < row.fields.size(); ++k)
                put(t, b, {first, columns[k - 1]}, row.fields[k].at, set, row.fields[k], nullptr);
        }
    }

    // The element's content in data set `s` (0: every data set).
    static ojson content(const BlockInfo& b, const ElementAcc& el, std::int64_t s) {
        auto at = [&](const std::map<std::int64_t, Cell>& sets) -> std::optional<ojson> {
            if (auto k = sets.find(0); k != sets.end()) return k->second.value;
            if (auto k = sets.find(s); k != sets.end()) return k->second.value;
            return std::nullopt;
        };
        if (el.parts.count("")) return at(el.parts.at("")).value_or(ojson("default"));
        ojson record = ojson::object();
        for (const auto& [part, sets] : el.parts)
            if (auto v = at(sets)) record[part] = *v;
        // A record of coefficients or words given whole is an array, as the JSON document writes
        // it; its words that no routine reads are then only the rest of the record.
        const engine::ShapeTraits& t = engine::traits(b.shape);
        if (t.part == engine::Part::Field || static_cast<std::int64_t>(record.size()) != t.words)
            return record;
        // The map of parts is sorted as text, where "10" comes before "2", so the array is filled
        // by word number instead.
        ojson whole = ojson::array();
        for (std::int64_t w = 0; w < t.words; ++w)
            whole.push_back(record[engine::record_key(b, w)]);
        return whole;
    }

    // Base cases may key a block by name or by slot number; both are brought to a slot here.
    // from_chars leaves the variable alone when it finds no number, so such a key gives -1.
    static std::int64_t slot_of(const std::string& key) {
        if (auto slot = engine::named_block_slot(key)) return *slot;
        std::int64_t slot = -1;
        std::from_chars(key.data(), key.data() + key.size(), slot);
        return slot;
    }

    // True when each part has its value under 0, which lets the element be written once. One part
    // that varies is enough to make it false, and the steady parts are then repeated in each data
    // set.
    static bool every_set(const ElementAcc& el) {
        for (const auto& [part, sets] : el.parts)
            if (!sets.count(0)) return false;
        return true;
    }

    ImportedCase emit() {
        ImportedCase out;
        ojson c = options_.base ? *options_.base : ojson::object();
        // Later sources win: the highest number in the tables, then the base's count, then the
        // option. With data set 3 in a table and 2 in the base, the import fails unless the option
        // raises the count to 3 or more.
        std::int64_t sets = highest_set_ > 0 ? highest_set_ : 1;
        if (c.contains("data_sets") && c["data_sets"].is_number_integer())
            sets = c["data_sets"].get<std::int64_t>();
        if (options_.data_sets) sets = *options_.data_sets;
        if (highest_set_ > sets)
            throw BadInput("import", "",
                           "the tables give data set " + std::to_string(highest_set_) +
                               ", the case has " + std::to_string(sets));
        ojson result = ojson::object();
        // Written first so that the title leads the ordered output, and again after the copy
        // because a title in the base overwrites this one. The second write keeps the key's
        // position.
        if (options_.title) result["title"] = *options_.title;
        for (auto& [key, v] : c.items())
            if (key != "blocks" && key != "routines" && key != "components" && key != "data_sets")
                result[key] = v;
        if (options_.title) result["title"] = *options_.title;
        result["components"] = have_components_ ? components_ : c["components"];
        if (sets != 1 || c.contains("data_sets")) result["data_sets"] = sets;
        // The base's blocks, less those the tables give (under any name or slot).
        ojson blocks = ojson::object();
        if (c.contains("blocks") && c["blocks"].is_object())
            for (auto& [key, v] : c["blocks"].items()) {
                bool replaced = false;
                // Replacement is by whole block: one value in a table drops the base's entire
                // block of that slot, and its other elements are not merged in.
                for (const auto& [k, acc] : blocks_)
                    replaced = replaced || slot_of(key) == acc.block->slot;
                if (!replaced) blocks[key] = v;
            }
        for (auto& [key, acc] : blocks_) {
            const bool per_component = engine::traits(acc.block->shape).keyed == Keyed::Component;
            if (per_component) {
                bool all = true;
                for (const ElementAcc& el : acc.elements) all = all && every_set(el);
                // Without variation the block is one object keyed by component ID; otherwise it is
                // a list with one such object per data set.
                if (all || !engine::traits(acc.block->shape).data_sets) {
                    ojson o = ojson::object();
                    for (const ElementAcc& el : acc.elements) {
                        o[el.sides.get<std::string>()] = content(*acc.block, el, 0);
                        out.origins[key + "." + el.sides.get<std::string>()] = {el.file, el.at};
                    }
                    blocks[key] = std::move(o);
                } else {
                    ojson list = ojson::array();
                    for (std::int64_t s = 1; s <= sets; ++s) {
                        ojson o = ojson::object();
                        for (const ElementAcc& el : acc.elements) {
                            const ojson v = content(*acc.block, el, s);
                            // A component with nothing to say in this data set is omitted. An
                            // explicit "default" in a cell is dropped in the same way.
                            if (v != ojson("default") && v != ojson::object())
                                o[el.sides.get<std::string>()] = v;
                        }
                        list.push_back(std::move(o));
                    }
                    blocks[key] = std::move(list);
                }
                continue;
            }
            const std::string selector(engine::traits(acc.block->shape).entry_key);
            ojson list = ojson::array();
            for (const ElementAcc& el : acc.elements) {
                ojson entry = {{selector, el.sides}};
                if (every_set(el)) {
                    entry["value"] = content(*acc.block, el, 0);
                } else {
                    // One item per data set, in order. With three data sets and only 0.5 for the
                    // second, a single-valued entry becomes ["default", 0.5, "default"].
                    ojson values = ojson::array();
                    for (std::int64_t s = 1; s <= sets; ++s)
                        values.push_back(content(*acc.block, el, s));
                    entry["values"] = std::move(values);
                }
                if (el.source) entry["source"] = *el.source;
                // Taken before the push, so the size is the entry's own index, counted from 0: the
                // first entry of GMELCM is "GMELCM[0]". Per-component blocks use "name.ID"
                // instead.
                out.origins[key + "[" + std::to_string(list.size()) + "]"] = {el.file, el.at};
                list.push_back(std::move(entry));
            }
            blocks[key] = std::move(list);
        }
        result["blocks"] = std::move(blocks);
        // Routines in the options replace the base's list rather than add to it. Tables cannot
        // carry routines, so with neither source the import fails.
        if (!options_.routines.empty()) {
            result["routines"] = options_.routines;
        } else if (c.contains("routines")) {
            result["routines"] = c["routines"];
        } else {
            throw BadInput("--routines", "", "name the routines to run, such as GM081,VAQ003");
        }
        out.json = std::move(result);
        return out;
    }

    // Held by reference, so the options must outlive the importer; import_tables uses it only
    // within one expression.
    const ImportOptions& options_;
    bool have_components_ = false;
    std::set<std::string> ids_;
    ojson components_ = ojson::array();
    std::int64_t highest_set_ = 0;
    std::map<std::string, BlockAcc> blocks_;
};

} // namespace

ImportedCase import_tables(const std::vector<CsvTable>& tables, const ImportOptions& options) {
    return Importer(options).run(tables);
}

} // namespace tobrix::run
