/*
 * Turns a result into CSV tables: the components, one long table of block values and, on request,
 * matrices for the blocks that pair two sides. The Exporter's constructor first gathers the layout
 * and the source of each kept pair value, which run() then relies on. Both table forms go through
 * walk() to visit a block's elements and through start() to leave out values that still equal
 * their starting value. The long table alone carries sources.
 */
#include "run/table/case_export.h"

#include <bit>
#include <map>

#include "engine/blocks.h"
#include "engine/catalogue.h"
#include "run/check/csv_field.h"
#include "run/number_text.h"

namespace tobrix::run {

namespace {

using namespace engine;

// Ends rows with CR LF, the usual line end of CSV; quoting is left to csv_field, so cells are
// passed in raw.
std::string line(const std::vector<std::string>& cells) {
    std::string s;
    for (std::size_t k = 0; k < cells.size(); ++k) s += (k ? "," : "") + check::csv_field(cells[k]);
    return s + "\r\n";
}

// "H2O", "NA+ CL-": a side as the tables write it.
std::string side_text(const Side& side) {
    std::string s;
    for (const std::string& id : side) s += (s.empty() ? "" : " ") + id;
    return s;
}

std::string file_name(std::string_view key) {
    std::string s;
    // The cast matters because isalnum is undefined for negative char values. Every other
    // character becomes an underscore: "a b-1" gives "a_b_1".
    for (char c : key) s += (std::isalnum(static_cast<unsigned char>(c)) || c == '_') ? c : '_';
    return s;
}

// Holds what one export needs: the result by reference, which must outlive it, and the layout and
// sources derived from it.
class Exporter {
  public:
    Exporter(const Result& r, bool matrices) : r_(r), matrices_(matrices) {
        result_layout(r, counts_, names_);
        // Both words of a pair hold the kept value now, and so its source.
        for (const RoutineResult& routine : r.routines)
            for (const Pair& p : routine.pairs) {
                // Routines are taken in result order, so a later one replaces the source an
                // earlier one set. An empty source erases the entry; otherwise the word would keep
                // a source that no longer explains its value.
                const std::string source(kept_source(p));
                for (std::int64_t word : {p.first.index, p.second_index}) {
                    if (source.empty())
                        sources_.erase({p.first.slot, word});
                    else
                        sources_[{p.first.slot, word}] = source;
                }
            }
    }

    // Returns the components first, then any matrices, then blocks.csv, whose rows are collected
    // while the matrices are made.
    std::vector<CsvFile> run() {
        std::vector<CsvFile> files;
        std::string components = line({"id", "charge"});
        for (const CaseComponent& c : r_.components)
            components += line({c.id, number_text(c.charge)});
        files.push_back({"components.csv", components});
        // One block keyed by triples is enough to give the whole table a third side column; the
        // header and every row must agree on this.
        bool triples = false;
        for (const FinalBlock& f : r_.blocks)
            triples = triples || traits(find_block(f.slot)->shape).keyed == Keyed::Triple;
        std::vector<std::string> head = {"block", "side1", "side2"};
        if (triples) head.push_back("side3");
        head.insert(head.end(), {"data_set", "value", "source"});
        std::string rows = line(head);
        for (const FinalBlock& f : r_.blocks) {
            const BlockInfo& b = *find_block(f.slot);
            // A block that has a matrix form leaves the long table, except for the other fields of
            // a record.
            if (matrices_ && matrix_key(b)) {
                matrix(b, f, files);
                // A record block's other fields stay in long form.
                if (traits(b.shape).words > 1)
                    long_form(b, f, triples, rows, paired_view(b)->field);
                continue;
            }
            long_form(b, f, triples, rows);
        }
        files.push_back({"blocks.csv", rows});
        return files;
    }

  private:
    Value start(const BlockInfo& b, std::int64_t e) const {
        const double v = start_value(b, e, r_.settings.marker);
        // Comparing bits recognizes the marker even if it is a NaN, which never equals itself. A
        // start at the marker means no value.
        if (std::bit_cast<std::uint64_t>(v) == std::bit_cast<std::uint64_t>(r_.settings.marker))
            return std::nullopt;
        return v;
    }

    // The name a block takes as a matrix: its own for single-valued pairs, its paired field's
    // view for a record block that has one; nullopt for blocks written in long form only.
    static std::optional<std::string> matrix_key(const BlockInfo& b) {
        const ShapeTraits& t = traits(b.shape);
        // Blocks with one word per pair appear whole under their own name. Records need a paired
        // view, and packed pairs with several words get no matrix.
        if ((t.keyed == Keyed::Pair || t.keyed == Keyed::PackedPair) && t.words == 1) return b.name;
        if (t.keyed == Keyed::Pair)
            if (const BlockView* v = paired_view(b)) return std::string(v->name);
        return std::nullopt;
    }

    // Calls `each(p, element, values)` for every element word p of one data set's part, with its
    // values in every data set.
    template <typename Each> void walk(const BlockInfo& b, const FinalBlock& f, Each each) const {
        // Data sets lie one after another, each taking the same number of words: with 6 words per
        // set, word 4 of the second set is at 1 * 6 + 4 = 10.
        const std::int64_t per = set_words(b, counts_);
        const std::int64_t sets = has_data_sets(b) ? counts_.s : 1;
        for (std::int64_t p = 0; p < per; ++p) {
            const auto d = describe(b, p, counts_, names_);
            // Words that describe() gives no element for are passed over and appear in no table.
            if (!d) continue;
            std::vector<Value> values;
            for (std::int64_t s = 0; s < sets; ++s)
                values.push_back(f.words[static_cast<std::size_t>(s * per + p)]);
            each(p, d->element, values);
        }
    }

    // `skip_field`: the field a matrix already holds (0 for none).
    void long_form(const BlockInfo& b, const FinalBlock& f, bool triples, std::string& rows,
                   int skip_field = 0) {
        const std::int64_t per = set_words(b, counts_);
        walk(b, f, [&](std::int64_t p, const Element& e, const std::vector<Value>& values) {
            // Keeps the field that a matrix shows from being listed twice.
            if (skip_field && e.field == skip_field) return;
            std::vector<std::string> cells = {block_label(e)};
            for (std::size_t k = 0; k < (triples ? 3u : 2u); ++k)
                cells.push_back(k < e.sides.size() ? side_text(e.sides[k]) : "");
            auto row = [&](const std::string& set, const Value& v, std::int64_t word) {
                std::vector<std::string> c = cells;
                c.push_back(set);
                c.push_back(number_text(v));
                // Sources are keyed by the word's index in the whole block, so the caller passes
                // the offset of its data set as well.
                auto it = sources_.find({b.slot, word});
                c.push_back(it == sources_.end() ? "" : it->second);
                rows += line(c);
            };
            // Two separate questions: whether all data sets agree, and whether each value is still
            // at the start of its own set.
            bool equal = true, at_start = true;
            for (std::size_t s = 0; s < values.size(); ++s) {
                equal = equal && same_value(values[s], values[0]);
                at_start = at_start &&
                           same_value(values[s], start(b, static_cast<std::int64_t>(s) * per + p));
            }
            if (at_start) return;
            if (equal) return row("", values[0], p); // every data set, or a block without them
            // When sets differ, only those that moved get a row, numbered from 1: starts of 0, 0,
            // 0 and values of 0, 0.3, 0 give a single row for data set 2. Had all three been 0.3,
            // one row with an empty data set would stand for them.
            for (std::size_t s = 0; s < values.size(); ++s)
                if (!same_value(values[s], start(b, static_cast<std::int64_t>(s) * per + p)))
                    row(std::to_string(s + 1), values[s], static_cast<std::int64_t>(s) * per + p);
        });
    }

    // Call only for a block that matrix_key() names, as the key is dereferenced unchecked. The
    // elements are collected first, because the grid's size and the number of files are known only
    // once all of them have been seen.
    void matrix(const BlockInfo& b, const FinalBlock& f, std::vector<CsvFile>& files) {
        const std::string key = *matrix_key(b);
        // Stays null for single-valued blocks, whose elements are all taken; for records it
        // selects the one field to show.
        const BlockView* view = traits(b.shape).words == 1 ? nullptr : paired_view(b);
        const std::int64_t per = set_words(b, counts_);
        // Rows and columns: every side the block pairs, in the order they first come.
        std::vector<std::string> sides;
        std::map<std::string, std::size_t> index;
        struct Cell {
            std::size_t row, column;
            std::vector<Value> values;
            std::vector<Value> starts;
        };
        std::vector<Cell> cells;
        bool equal = true;
        walk(b, f, [&](std::int64_t p, const Element& e, const std::vector<Value>& values) {
            if (view && e.field != view->field) return;
            std::size_t at[2];
            for (int k = 0; k < 2; ++k) {
                const std::string s = side_text(e.sides[static_cast<std::size_t>(k)]);
                // The size before insertion is the position a new side will take, so a side met
                // before keeps its number. Rows and columns share this numbering, which makes the
                // grid square.
                auto [it, fresh] = index.try_emplace(s, sides.size());
                if (fresh) sides.push_back(s);
                at[k] = it->second;
            }
            Cell c{at[0], at[1], values, {}};
            for (std::size_t s = 0; s < values.size(); ++s) {
                c.starts.push_back(start(b, static_cast<std::int64_t>(s) * per + p));
                // One differing element is enough to split the whole matrix into a file per data
                // set.
                equal = equal && same_value(values[s], values[0]);
            }
            cells.push_back(std::move(c));
        });
        const std::size_t sets = equal ? 1 : static_cast<std::size_t>(counts_.s);
        for (std::size_t s = 0; s < sets; ++s) {
            // Cells start empty and are filled only for values that moved, so a blank means either
            // an unchanged value or two sides that the block does not pair. The first side gives
            // the row, the second the column.
            std::vector<std::vector<std::string>> grid(sides.size(),
                                                       std::vector<std::string>(sides.size()));
            for (const Cell& c : cells)
                if (!same_value(c.values[s], c.starts[s]))
                    grid[c.row][c.column] = number_text(c.values[s]);
            // The corner cell names the data set when there are several files, matching the suffix
            // of the file name, such as "_data_set_2".
            const std::string corner = equal ? key : key + " data set " + std::to_string(s + 1);
            std::vector<std::string> head = {corner};
            head.insert(head.end(), sides.begin(), sides.end());
            std::string text = line(head);
            for (std::size_t r = 0; r < sides.size(); ++r) {
                std::vector<std::string> row = {sides[r]};
                row.insert(row.end(), grid[r].begin(), grid[r].end());
                text += line(row);
            }
            files.push_back(
                {file_name(key) + (equal ? "" : "_data_set_" + std::to_string(s + 1)) + ".csv",
                 text});
        }
    }

    const Result& r_;
    bool matrices_;
    std::map<std::pair<std::int64_t, std::int64_t>, std::string> sources_; // (slot, word)
    Counts counts_;
    Names names_;
};

} // namespace

std::vector<CsvFile> export_tables(const Result& result, bool matrices) {
    return Exporter(result, matrices).run();
}

} // namespace tobrix::run
