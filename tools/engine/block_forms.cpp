/*
 * Converts blocks of a case between JSON and a flat array of doubles, in both directions. Reader
 * picks a form from the block's shape and the JSON it meets, works out the word position of each
 * element and passes every value through set, which can also note what the user typed. Writer
 * walks the same positions the other way and produces forms that Reader knows. Both place an
 * element at data set times words per set plus its offset, and both rely on record_key and
 * start_value, so a change to positions, keys or starting values has to suit the two together.
 */
#include "engine/block_forms.h"

#include <bit>
#include <cmath>
#include <limits>
#include <map>

#include "engine/json_input.h"
#include "engine/located_json.h"
#include "engine/suggest.h"

namespace tobrix::engine {

// w counts from 0 but the key counts from 1: word 0 is "1", or the block's name followed by "(1)"
// where the shape's part is Field. Reader matches these keys and Writer emits them.
std::string record_key(const BlockInfo& b, std::int64_t w) {
    const std::string k = std::to_string(w + 1);
    return traits(b.shape).part == Part::Field ? std::string(b.name) + "(" + k + ")" : k;
}

namespace {

using namespace input;
using ojson = nlohmann::ordered_json;

// Where the molecule pairs of a packed block belong: the block of the first routine whose
// molecule-pair warnings sit beside its electrolyte warnings on this block.
std::string_view molecule_pair_block(const BlockInfo& b) {
    for (const RoutineInfo& r : routine_catalogue()) {
        // Both sites have to exist and the electrolyte one has to lie on this block; otherwise the
        // search goes on in catalogue order.
        const WarningSite* electrolyte = warning_site(r, 3);
        const WarningSite* molecule = warning_site(r, 1);
        if (electrolyte && molecule && electrolyte->slot == b.slot)
            return site_block_name(*molecule);
    }
    return "";
}

// Compares bits, not values: 0.0 and -0.0 differ, while a NaN matches a NaN of the same payload.
// With == both answers would be the opposite, and starting values and the marker would be
// recognised differently.
bool same(double a, double b) {
    return std::bit_cast<std::int64_t>(a) == std::bit_cast<std::int64_t>(b);
}

// Position counted from 1: in {4, 2}, x = 2 gives 2. An x that is not in the list gives size + 1,
// so callers pick the list that fits the component's charge.
std::int64_t rank(const std::vector<std::int64_t>& kind, std::int64_t x) {
    return std::find(kind.begin(), kind.end(), x) - kind.begin() + 1;
}

// Fills words in place and leaves alone each word the JSON does not mention, so starting values
// have to be in the array beforehand.
class Reader {
  public:
    // k_ is derived from view_, and members are initialised in declaration order, so view_ has to
    // stay declared before k_. Under a view each element takes one value and k_ is 1, but per_set_
    // still spans whole records.
    Reader(std::string_view key, const BlockInfo& b, const Counts& counts, const Names& names,
           const std::vector<double>& charges, double marker, std::vector<double>& words,
           TypedSink typed)
        : key_(key), b_(b), c_(counts), n_(names), charges_(charges), marker_(marker),
          words_(words), typed_(typed), view_(find_view(key)),
          k_(view_ ? 1 : traits(b.shape).words), per_set_(set_words(b, counts)) {}

    // The array must hold exactly as many items as words already has, all data sets together, so
    // the caller sizes words first. Counts and names play no part here, which is why
    // read_flat_block can pass empty ones.
    void flat(const json& j, const std::string& path) {
        array_of(j, path, static_cast<std::int64_t>(words_.size()), "word", "words");
        for (std::size_t e = 0; e < words_.size(); ++e)
            set(static_cast<std::int64_t>(e), j[e], at(path, e), Place::Placed);
    }

    void run(const json& j, const std::string& path) {
        const ShapeTraits& t = traits(b_.shape);
        if (t.keyed == Keyed::Component) return components(j, path);
        if (takes_matrices(key_) && j.is_array() && !j.empty() && j[0].is_array())
            return matrices(j, path);
        // An empty array also ends up here; it names no entries and changes nothing. The copy
        // gives entries a terminated string that lives as long as the call.
        const std::string selector(t.entry_key);
        return entries(j, path, selector.c_str());
    }

  private:
    // null and "missing" both give the marker, and "default" gives start. A string that is not in
    // the list falls through to the number test and fails there.
    double value(const json& j, const std::string& path, double start) const {
        if (j.is_null()) return marker_;
        if (j.is_string()) {
            const std::string s = j.get<std::string>();
            if (s == "missing") return marker_;
            if (s == "default") return start;
            if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
            if (s == "inf") return std::numeric_limits<double>::infinity();
            if (s == "-inf") return -std::numeric_limits<double>::infinity();
        }
        if (!j.is_number()) fail(path, "expected a number, null, \"missing\" or \"default\"");
        return j.get<double>();
    }

    // Whether the user chose to type a word. Some forms have a place for it whether the user
    // means to give it or not: the slot form, a matrix, "values" (one per data set) and a record
    // as an array. There the starting value says "not given", and a record's words that no
    // routine reads are only the rest of the record.
    enum class Place { Chosen, Placed, InRecord };

    // e is the position in the whole array, data sets included.
    void set(std::int64_t e, const json& j, const std::string& path, Place place = Place::Chosen) {
        const auto k = static_cast<std::size_t>(e);
        const double start = start_value(b_, e, marker_);
        words_[k] = value(j, path, start);
        if (!typed_.words) return;
        if (source_) typed_.words->sources[e] = *source_;
        // "default" leaves the word as if the case had not given it.
        const bool typed = !(j.is_string() && j.get_ref<const std::string&>() == "default") &&
                           (place == Place::Chosen || !same(words_[k], start)) &&
                           (place != Place::InRecord || word_is_read(b_, e, c_, charges_));
        // A chosen word counts as typed even when it equals its starting value; the same value in
        // a matrix cell does not. The flag is assigned either way, so a placeholder also clears an
        // earlier true.
        typed_.words->typed[k] = typed;
        // Where the word stands, typed or not: a placeholder that a routine replaced is still
        // the place in the file where that word changed.
        if (typed_.doc) typed_.words->where[k] = typed_.doc->where(j);
    }

    // The content of one element whose first word is element e: a value, or a record.
    void content(const json& j, const std::string& path, std::int64_t e,
                 Place place = Place::Chosen) {
        // The view's field counts from 1: field 3 of the element at word 16 is word 18. This test
        // has to precede the one for k_ == 1, which holds for a view too and would write word 16.
        if (view_) return set(e + view_->field - 1, j, path, place);
        if (k_ == 1) return set(e, j, path, place);
        if (j.is_array()) {
            // A record given as an array needs all k_ words. The singular for the message is made
            // by dropping the last letter of the noun.
            array_of(j, path, k_, noun().substr(0, noun().size() - 1), noun());
            for (std::int64_t w = 0; w < k_; ++w) set(e + w, j[w], at(path, w), Place::InRecord);
            return;
        }
        if (!j.is_object()) fail(path, "expected " + record_text());
        // Each key given here is a deliberate choice, so set gets its default Place even when the
        // record stands in "values". Words without a key keep what they held.
        for (const auto& [key, v] : j.items()) {
            std::int64_t w = 0;
            while (w < k_ && record_key(b_, w) != key) ++w;
            if (w == k_) fail(field(path, key), "expected " + record_text());
            set(e + w, v, field(path, key));
        }
    }

    std::string noun() const { return std::string(traits(b_.shape).noun); }

    std::string record_text() const {
        return "an array of " + std::to_string(k_) + " " + noun() +
               " or an object naming some (\"" + record_key(b_, 0) + "\" to \"" +
               record_key(b_, k_ - 1) + "\")";
    }

    // Returns an index into n_.ids, counted from 0.
    std::int64_t component(const json& j, const std::string& path) const {
        const json* id = &j;
        // "H2O" and ["H2O"] name the same component.
        if (j.is_array() && j.size() == 1) id = &j[0];
        if (!id->is_string()) fail(path, "expected a component ID");
        const std::string s = id->get<std::string>();
        for (std::size_t x = 0; x < n_.ids.size(); ++x)
            if (n_.ids[x] == s) return static_cast<std::int64_t>(x);
        fail(path, in_quotes(s) + " is not a component" + did_you_mean(s, n_.ids));
    }

    // {"H2O": v, ...} for every data set, or one such object per data set.
    void components(const json& j, const std::string& path) {
        const bool sets = has_data_sets(b_);
        auto one_set = [&](const json& o, const std::string& p, std::int64_t s) {
            object(o, p);
            for (const auto& [id, v] : o.items()) {
                // The key is wrapped as a JSON string because component takes JSON, so an unknown
                // ID fails with the same message as in a pair.
                const std::int64_t x = component(json(id), field(p, id));
                // With two words per component and 6 words per set, component 1 of data set 1
                // starts at 1 * 6 + 1 * 2 = 8.
                content(v, field(p, id), s * per_set_ + x * k_);
            }
        };
        // A single object is applied to each data set in turn; a block without data sets gets one
        // pass.
        if (j.is_object()) {
            for (std::int64_t s = 0; s < (sets ? c_.s : 1); ++s) one_set(j, path, s);
            return;
        }
        if (!sets) fail(path, "expected an object: component ID to value");
        array_of(j, path, c_.s, "object", "objects", " (one per data set)");
        for (std::int64_t s = 0; s < c_.s; ++s) one_set(j[s], at(path, s), s);
    }

    // One N x N matrix per data set; row i, column j holds the value of pair i / j. A case of one
    // data set may give its matrix alone, rows of values without the list around them.
    void matrices(const json& j, const std::string& path) {
        const std::int64_t s = c_.s;
        // run has made sure that j[0] is an array. If its first item is a plain value, j[0] is a
        // row and j itself the matrix; if it is an array, j[0] is a whole matrix.
        if (s == 1 && !j[0].empty() && !j[0][0].is_array()) return matrix(j, path, 0);
        array_of(j, path, s, "matrix", "matrices", " (one per data set)");
        for (std::int64_t k = 0; k < s; ++k) matrix(j[k], at(path, k), k);
    }

    // Every cell has to be present, the diagonal included. A cell that has nothing to say can hold
    // "default" or the starting value, and is then not marked as typed.
    void matrix(const json& j, const std::string& path, std::int64_t set) {
        const std::int64_t n = c_.n;
        array_of(j, path, n, "row", "rows", " (one per component)");
        for (std::int64_t i = 0; i < n; ++i) {
            const std::string rp = at(path, i);
            array_of(j[i], rp, n, "value", "values", " (one per component)");
            for (std::int64_t col = 0; col < n; ++col)
                content(j[i][col], at(rp, col),
                        set * per_set_ + element_position(b_, c_, {i, col}), Place::Placed);
        }
    }

    // A side of a packed pair: a molecule, or an electrolyte [cation, anion].
    struct PackedSide {
        // The indexes point into n_.ids, and those that do not apply are -1, so electrolyte has to
        // be tested before one is used.
        bool electrolyte;
        std::int64_t molecule, cation, anion;
    };

    PackedSide packed_side(const json& j, const std::string& path) const {
        if (j.is_string() || (j.is_array() && j.size() == 1)) {
            const std::int64_t x = component(j, path);
            if (charges_[x] != 0)
                fail(path, in_quotes(n_.ids[x]) +
                               " is an ion; an ion pairs only inside an electrolyte "
                               "[cation, anion]");
            return {false, x, -1, -1};
        }
        if (!j.is_array() || j.size() != 2 || !j[0].is_string() || !j[1].is_string())
            fail(path, "expected a molecule ID or an electrolyte [cation, anion]");
        const std::int64_t cat = component(j[0], at(path, 0));
        const std::int64_t an = component(j[1], at(path, 1));
        // The order inside an electrolyte is fixed: an anion in first place is rejected, not
        // swapped.
        if (charges_[cat] == 0 || charges_[cat] < 0)
            fail(at(path, 0), in_quotes(n_.ids[cat]) + " is not a cation");
        if (!(charges_[an] < 0)) fail(at(path, 1), in_quotes(n_.ids[an]) + " is not an anion");
        return {true, -1, cat, an};
    }

    // entry_element has checked that the pair has two sides. The packed functions take ranks
    // within molecules, cations and anions, not component indexes, hence the calls to rank.
    std::int64_t packed_position(const json& pair, const std::string& path) const {
        const PackedSide a = packed_side(pair[0], at(path, 0));
        const PackedSide b = packed_side(pair[1], at(path, 1));
        const std::string block = b_.name;
        if (!a.electrolyte && !b.electrolyte)
            fail(path, "two molecules do not pair in " + block + " (molecule pairs belong in " +
                           std::string(molecule_pair_block(b_)) + ")");
        const Counts& k = c_;
        if (!a.electrolyte)
            return packed_molecule_first(k, rank(n_.molecules, a.molecule),
                                         rank(n_.cations, b.cation), rank(n_.anions, b.anion));
        if (!b.electrolyte)
            return packed_molecule_second(k, rank(n_.molecules, b.molecule),
                                          rank(n_.cations, a.cation), rank(n_.anions, a.anion));
        // This has to come before the shared-ion tests: an electrolyte paired with itself would
        // pass the common-anion test with the same cation twice.
        if (a.cation == b.cation && a.anion == b.anion)
            fail(path, "an electrolyte does not pair with itself");
        // The shared ion goes first, then the other ion of each side in the order given, so
        // swapping the sides swaps the last two arguments.
        if (a.anion == b.anion)
            return packed_common_anion(k, rank(n_.anions, a.anion), rank(n_.cations, a.cation),
                                       rank(n_.cations, b.cation));
        if (a.cation == b.cation)
            return packed_common_cation(k, rank(n_.cations, a.cation), rank(n_.anions, a.anion),
                                        rank(n_.anions, b.anion));
        fail(path, "the two electrolytes share no ion; " + block +
                       " pairs electrolytes with a common cation or a common anion");
    }

    // First word, within a data set, of the element an entry names.
    std::int64_t entry_element(const json& sel, const std::string& path, bool triple) const {
        // The length check lets the code below index sel directly.
        const std::int64_t arity = triple ? 3 : 2;
        if (!sel.is_array() || static_cast<std::int64_t>(sel.size()) != arity)
            fail(path, triple ? "expected the three components of the triple, [x, y, z]"
                              : "expected the two sides of the pair, [first, second]");
        // A packed side may be an electrolyte of two IDs, which component would refuse, so these
        // pairs branch off first.
        if (traits(b_.shape).keyed == Keyed::PackedPair) return packed_position(sel, path);
        const std::int64_t x = component(sel[0], at(path, 0));
        const std::int64_t y = component(sel[1], at(path, 1));
        if (!triple) return element_position(b_, c_, {x, y});
        const std::int64_t z = component(sel[2], at(path, 2));
        return element_position(b_, c_, {x, y, z});
    }

    void entries(const json& j, const std::string& path, const char* selector) {
        // "source": where the entry's values came from, text for the reader of the case.
        const std::string_view fields[] = {selector, "value", "values", "source"};
        array(j, path);
        const bool triple = traits(b_.shape).keyed == Keyed::Triple;
        // Maps an element's position to the path of the entry that first named it. Since the
        // position is the key, two spellings of one pair, such as "H2O" and ["H2O"], still count
        // as a repeat.
        std::map<std::int64_t, std::string> seen;
        for (std::size_t i = 0; i < j.size(); ++i) {
            const std::string ep = at(path, i);
            object(j[i], ep);
            for (const auto& [key, v] : j[i].items())
                if (std::find(std::begin(fields), std::end(fields), key) == std::end(fields))
                    fail(field(ep, key), "unknown field (known: " + std::string(selector) +
                                             ", value, values, source)");
            std::string source;
            if (j[i].contains("source")) source = text(j[i]["source"], field(ep, "source"));
            // set reads this pointer for each word the entry writes, so it has to be in place
            // before content is called. An empty text counts as no source.
            source_ = source.empty() ? nullptr : &source;
            const std::string sp = field(ep, selector);
            if (!j[i].contains(selector)) fail(sp, "missing");
            const std::int64_t e = entry_element(j[i][selector], sp, triple);
            if (!seen.emplace(e, ep).second)
                fail(sp, std::string(triple ? "this triple" : "this direction of the pair") +
                             " is given twice (also at " + seen[e] + ")");
            const bool one = j[i].contains("value"), each = j[i].contains("values");
            // The two flags are equal when both fields are given and also when neither is.
            if (one == each)
                fail(ep, "give either \"value\" (every data set) or \"values\" (one per data set)");
            if (one) {
                // The one value is read again for every data set and counts as chosen, so it is
                // typed even if it equals the starting value. In "values" below, such a plain
                // number would not be.
                for (std::int64_t s = 0; s < c_.s; ++s)
                    content(j[i]["value"], field(ep, "value"), s * per_set_ + e);
            } else {
                const std::string vp = field(ep, "values");
                array_of(j[i]["values"], vp, c_.s, "value", "values", " (one per data set)");
                for (std::int64_t s = 0; s < c_.s; ++s)
                    content(j[i]["values"][s], at(vp, s), s * per_set_ + e, Place::Placed);
            }
            // The string it points to ends with this iteration.
            source_ = nullptr;
        }
    }

    std::string_view key_;
    const BlockInfo& b_;
    const Counts& c_;
    const Names& n_;
    const std::vector<double>& charges_;
    double marker_;
    std::vector<double>& words_;
    TypedSink typed_;
    const BlockView* view_; // the case gives one field of the block
    std::int64_t k_, per_set_;
    const std::string* source_ = nullptr; // the source of the entry being read, if it has one
};

// Keeps references and a span, not copies, so the block, words, counts and names have to outlive
// it.
class Writer {
  public:
    Writer(const BlockInfo& b, std::span<const double> words, const Counts& counts,
           const Names& names, double marker)
        : b_(b), words_(words), c_(counts), n_(names), marker_(marker), k_(traits(b.shape).words),
          per_set_(set_words(b, counts)) {}

    ojson run() const {
        const ShapeTraits& t = traits(b_.shape);
        if (t.keyed == Keyed::Component) return components();
        // Pairs of single words are written as full matrices. Pairs of records, triples and packed
        // pairs go out as entries.
        if (t.keyed == Keyed::Pair && k_ == 1) return matrices();
        return entries();
    }

  private:
    // JSON has no number for NaN or the infinities, so they become the strings that Reader's value
    // accepts. The sign and payload of a NaN are lost on the way: it reads back as a plain quiet
    // NaN.
    ojson value(double v) const {
        if (same(v, marker_)) return nullptr;
        if (std::isnan(v)) return "nan";
        if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
        return v;
    }

    ojson content(std::int64_t e) const {
        if (k_ == 1) return value(words_[e]);
        if (traits(b_.shape).part == Part::Field) {
            ojson o = ojson::object();
            for (std::int64_t w = 0; w < k_; ++w) o[record_key(b_, w)] = value(words_[e + w]);
            return o;
        }
        ojson a = ojson::array();
        for (std::int64_t w = 0; w < k_; ++w) a.push_back(value(words_[e + w]));
        return a;
    }

    ojson components() const {
        auto one_set = [&](std::int64_t s) {
            ojson o = ojson::object();
            for (std::int64_t x = 0; x < c_.n; ++x) o[n_.ids[x]] = content(s * per_set_ + x * k_);
            return o;
        };
        // Reader refuses a list for a block without data sets, so that one is written as a bare
        // object. With data sets the list stays, even for a single set.
        if (!has_data_sets(b_)) return one_set(0);
        ojson sets = ojson::array();
        for (std::int64_t s = 0; s < c_.s; ++s) sets.push_back(one_set(s));
        return sets;
    }

    // The outer list is written for one data set as well, though Reader would also take the bare
    // matrix.
    ojson matrices() const {
        ojson sets = ojson::array();
        for (std::int64_t s = 0; s < c_.s; ++s) {
            ojson m = ojson::array();
            for (std::int64_t i = 0; i < c_.n; ++i) {
                ojson row = ojson::array();
                for (std::int64_t j = 0; j < c_.n; ++j)
                    row.push_back(content(s * per_set_ + element_position(b_, c_, {i, j})));
                m.push_back(std::move(row));
            }
            sets.push_back(std::move(m));
        }
        return sets;
    }

    // Entries in store order, leaving out those at the block's starting values in every data set.
    ojson entries() const {
        ojson list = ojson::array();
        const ShapeTraits& t = traits(b_.shape);
        // e is the first word of each element: with 12 words per set and records of 3, it takes 0,
        // 3, 6 and 9.
        for (std::int64_t e = 0; e < per_set_; e += k_) {
            // Both flags start true and one differing word clears them. With no data sets they
            // stay true, and the list comes out empty.
            bool at_start = true, equal = true;
            for (std::int64_t s = 0; s < c_.s; ++s)
                for (std::int64_t w = 0; w < k_; ++w) {
                    const std::int64_t x = s * per_set_ + e + w;
                    at_start = at_start && same(words_[x], start_value(b_, x, marker_));
                    equal = equal && same(words_[x], words_[e + w]);
                }
            // An element that has left its starting values in just one data set is still written,
            // with its values for all sets.
            if (at_start) continue;
            const auto d = describe(b_, e, c_, n_);
            ojson sides = ojson::array();
            for (const Side& side : d->element.sides) sides.push_back(side);
            // nlohmann turns a braced list of pairs that begin with a string into an object, so
            // this is one field holding the sides.
            ojson entry = {{std::string(t.entry_key), std::move(sides)}};
            // The comparison is by bits, so 0.0 in one data set and -0.0 in another call for
            // "values".
            if (equal) {
                entry["value"] = content(e);
            } else {
                ojson values = ojson::array();
                for (std::int64_t s = 0; s < c_.s; ++s) values.push_back(content(s * per_set_ + e));
                entry["values"] = std::move(values);
            }
            list.push_back(std::move(entry));
        }
        return list;
    }

    const BlockInfo& b_;
    std::span<const double> words_;
    const Counts& c_;
    const Names& n_;
    double marker_;
    std::int64_t k_, per_set_;
};

} // namespace

std::optional<std::int64_t> named_block_slot(std::string_view key) {
    // Views are searched first, so a key that fits both a view and a block gives the view's slot.
    if (const BlockView* v = find_view(key)) return v->slot;
    for (const BlockInfo& b : block_catalogue())
        if (b.name == key) return b.slot;
    return std::nullopt;
}

bool takes_matrices(std::string_view key) {
    // A pair block of single values, or one field of a record block.
    const std::optional<std::int64_t> slot = named_block_slot(key);
    if (!slot) return false;
    const ShapeTraits& t = traits(find_block(*slot)->shape);
    return t.keyed == Keyed::Pair && (find_view(key) || t.words == 1);
}

void read_named_block(std::string_view key, const json& j, const std::string& path,
                      const Counts& counts, const Names& names, const std::vector<double>& charges,
                      double marker, std::vector<double>& words, TypedSink typed) {
    // The key has to be one that named_block_slot finds, as both results are dereferenced at once.
    // words has to span all data sets already, because elements are stored by index.
    const BlockInfo& b = *find_block(*named_block_slot(key));
    Reader(key, b, counts, names, charges, marker, words, typed).run(j, path);
}

void read_flat_block(const BlockInfo& b, const json& j, const std::string& path, double marker,
                     std::vector<double>& words, TypedSink typed) {
    // Reader holds references to these, so they have to outlive it; being const, one set can serve
    // all calls.
    static const Counts none;
    static const Names nobody;
    static const std::vector<double> no_charges;
    // The temporary key string lives until the end of the full expression, and so does the Reader
    // that views it.
    Reader(std::to_string(b.slot), b, none, nobody, no_charges, marker, words, typed).flat(j, path);
}

ojson write_named_block(const BlockInfo& b, std::span<const double> words, const Counts& counts,
                        const Names& names, double marker) {
    return Writer(b, words, counts, names, marker).run();
}

} // namespace tobrix::engine
