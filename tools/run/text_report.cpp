/*
 * Renders a finished run as text, in four views that differ in how much they show. Each part of a
 * routine's report is first built as a list of lines, so that the same lists can be printed in
 * full or merely counted for the summary. Three of the views share one loop over the routines and
 * pass it a body that picks what to print; the view of final values instead lays the pair blocks
 * out as aligned tables. Most lines pass through one printing function that escapes them on the
 * way out.
 */
#include "run/text_report.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "engine/pair_grid.h"
#include "run/number_text.h"
#include "run/report_text.h"

namespace tobrix::run {

namespace {

using namespace engine;
using Lines = std::vector<std::string>;

// Each warning headed by its routine and message number, its lines (and, for a template that
// prints no data set, the data set) indented under the heading.
Lines warning_lines(const RoutineResult& r) {
    Lines out;
    for (const Warning& w : r.warnings) {
        const std::string heading = "    " + warning_heading(w);
        // A warning held back by the gate takes a single line and shows none of its text.
        if (!w.issued) {
            out.push_back(heading + ": not issued, the gate said no (" + warning_subject(w) + ")");
            continue;
        }
        out.push_back(heading);
        for (const std::string& line : w.lines) out.push_back(line);
        // The negativity templates print no data set.
        if (w.kind == WarningKind::Negative && w.data_set) {
            // The conditional yields a new string, whose life this reference extends; it is a copy
            // even when a first line exists.
            const std::string& first = w.lines.empty() ? std::string() : w.lines[0];
            // For an empty or all-blank line find_first_not_of gives npos, which min cuts to the
            // line's length. A first line indented by 8 puts the data set at 8; one indented by 4
            // puts it at 6, the least allowed.
            const std::size_t indent = std::min(first.find_first_not_of(' '), first.size());
            out.push_back(std::string(std::max<std::size_t>(indent, 6), ' ') + "(data set " +
                          std::to_string(*w.data_set) + ")");
        }
    }
    return out;
}

// One line a change, old word then new. A change tied to a block element is named by block, sides
// and data set; any other only by its area and item.
Lines change_lines(const RoutineResult& r) {
    Lines out;
    for (const Change& ch : r.changes) {
        std::string line;
        if (ch.element) {
            line = "    " + block_label(*ch.element) + "  " + sides_label(ch.element->sides);
            if (ch.element->data_set) line += "  data set " + std::to_string(*ch.element->data_set);
        } else {
            line = "    " + ch.area + "  " + ch.item;
        }
        line += ": " + word_text(ch, false) + " -> " + word_text(ch, true);
        if (ch.provenance) line += " (" + std::string(provenance_label(*ch.provenance)) + ")";
        out.push_back(std::move(line));
    }
    return out;
}

// Lists the pairs that did not stay unchanged, then gives the rest as one tally line. That tally
// counts as a line in the section sizes too, so the size can be one more than the number of pairs
// listed.
Lines pair_lines(const RoutineResult& r) {
    Lines out;
    for (const Pair& p : r.pairs) {
        if (p.provenance == Provenance::Unchanged) continue;
        std::string line = "    " + block_label(p.first) + "  " + sides_label(p.first.sides) +
                           "  data set " + std::to_string(p.first.data_set.value_or(0)) + ": " +
                           given_text(p, 0) + " and " + given_text(p, 1) + " -> " +
                           number_text(p.kept);
        // One value stands for both directions unless they were left different; then the second
        // direction's final value follows it.
        if (p.provenance == Provenance::DirectionsDiffer) line += " and " + number_text(p.final[1]);
        out.push_back(line + " (" + std::string(provenance_label(p.provenance)) + typing_text(p) +
                      ")");
    }
    if (r.summary.pairs_unchanged > 0)
        out.push_back("    " + std::to_string(r.summary.pairs_unchanged) +
                      (r.summary.pairs_unchanged == 1 ? " other pair" : " other pairs") +
                      " unchanged");
    return out;
}

Lines sibling_lines(const RoutineResult& r) {
    Lines out;
    for (const SiblingCall& s : r.sibling_calls)
        out.push_back("    " + sibling_call_text(s) + ", " + sibling_blocks_text(s));
    return out;
}

// The notes of one run of a routine (a case may name a routine twice, and each run has its own),
// or with no run, those about the case alone.
Lines note_lines(const Result& result, std::optional<std::size_t> run) {
    Lines out;
    // Optionals compare equal when both are empty or both hold the same number, so a call with no
    // run gets only notes that carry none.
    for (const Note& n : result.notes)
        if (n.run == run)
            out.push_back((run ? "    " : "  ") + escape_controls(note_text(result.source, n)));
    return out;
}

// Gives one line for each coverage entry; with `listed`, the pairs behind its counts follow,
// grouped by how they were given. A group with no pairs leaves out its heading as well.
Lines coverage_lines(const Result& result, const RoutineResult& r, bool listed) {
    Lines out;
    for (const Coverage& c : r.coverage) {
        out.push_back("    " + coverage_text(c, result.settings.data_sets));
        if (!listed) continue;
        auto list = [&](const char* what, const std::vector<std::size_t>& pairs) {
            if (pairs.empty()) return;
            out.push_back(std::string("      ") + what + ":");
            // The coverage holds indices into this routine's own pairs, so r.pairs must keep the
            // order it had when they were made.
            for (std::size_t k : pairs) {
                const Pair& p = r.pairs[k];
                std::string line = "        " + sides_label(p.first.sides);
                if (p.first.coefficient)
                    line += "  coefficient " + std::to_string(*p.first.coefficient);
                if (p.first.data_set) line += "  data set " + std::to_string(*p.first.data_set);
                out.push_back(line + ": " + number_text(p.kept) + typing_text(p));
            }
        };
        list("in one direction", c.one_direction);
        list("in both directions", c.both_directions);
        list("not given", c.not_given);
    }
    return out;
}

// The lines of one routine's report, kept apart so that each part can be printed or counted. All
// members have the same type, so the compiler will not notice if sections_of fills them in another
// order.
struct Sections {
    Lines warnings, changes, pairs, siblings, notes, coverage;
};

// The run number is worked out from where r lies in result.routines: the third element gives 2. So
// r must be a reference into that vector; a copy would make the subtraction meaningless.
Sections sections_of(const Result& result, const RoutineResult& r) {
    return {warning_lines(r),
            change_lines(r),
            pair_lines(r),
            sibling_lines(r),
            note_lines(result, static_cast<std::size_t>(&r - result.routines.data())),
            coverage_lines(result, r, false)};
}

// The sizes count printed lines, not items: one issued warning with two lines of text and no data
// set line counts as 3, its heading included.
Lines summary_lines(const RoutineResult& r, const Sections& s) {
    const Summary& m = r.summary;
    std::string line = "  summary: " + r.name + ": " + counts_text(m);
    if (m.warnings_not_issued > 0)
        line += " (" + std::to_string(m.warnings_not_issued) + " more not issued)";
    auto size = [](const Lines& l) { return static_cast<std::int64_t>(l.size()); };
    return {line, "  sections: warnings " + count_text(size(s.warnings), "line") + ", changes " +
                      count_text(size(s.changes), "line") + ", pairs " +
                      count_text(size(s.pairs), "line") + ", sibling calls " +
                      count_text(size(s.siblings), "line") + ", notes " +
                      count_text(size(s.notes), "line") + ", coverage " +
                      count_text(size(s.coverage), "line")};
}

void print(const Lines& lines, std::ostream& out) {
    // The host's printed lines hold whatever the case gave (a delimiter, an ID): shown escaped.
    for (const std::string& line : lines) out << escape_controls(line) << "\n";
}

// The case line, its description under it, and the notes about the case alone.
void print_case_line(const Result& result, std::ostream& out) {
    const auto n = static_cast<std::int64_t>(result.components.size());
    out << "case: " << escape_controls(result.title.empty() ? result.source : result.title) << " ("
        << count_text(n, "component") << ", " << count_text(result.settings.data_sets, "data set")
        << ")\n";
    if (!result.description.empty()) out << "  " << escape_controls(result.description) << "\n";
    const Lines notes = note_lines(result, std::nullopt);
    if (!notes.empty()) out << "notes:\n";
    for (const std::string& line : notes) out << line << "\n";
}

// --- Final view ---------------------------------------------------------------------------

// A table: a corner label, column headers, and rows of a label and cells.
struct Table {
    std::string title;
    std::vector<std::string> columns;
    std::vector<std::pair<std::string, std::vector<std::string>>> rows;
};

// Labels are aligned left and cells right, each column as wide as its widest entry, header
// included. Every row needs exactly one cell a column, because widths and cells are indexed
// together without a check.
void render(const Table& t, Lines& out) {
    out.push_back("  " + t.title);
    std::size_t label = 0;
    for (const auto& row : t.rows) label = std::max(label, row.first.size());
    std::vector<std::size_t> width(t.columns.size());
    for (std::size_t k = 0; k < t.columns.size(); ++k) {
        width[k] = t.columns[k].size();
        for (const auto& row : t.rows) width[k] = std::max(width[k], row.second[k].size());
    }
    auto line = [&](const std::string& head, const std::vector<std::string>& cells) {
        // `label` is the longest row label and the header line passes an empty one, so this
        // unsigned subtraction cannot wrap. The same holds for the cell widths below.
        std::string s = "    " + head + std::string(label - head.size(), ' ');
        for (std::size_t k = 0; k < cells.size(); ++k)
            s += "  " + std::string(width[k] - cells[k].size(), ' ') + cells[k];
        out.push_back(s);
    };
    line("", t.columns);
    for (const auto& row : t.rows) line(row.first, row.second);
}

// Lays out the pair blocks of a result as tables. The constructor derives the counts and names
// that lines() needs to build the grids; the result is held by reference and must outlive the
// view.
class FinalView {
  public:
    explicit FinalView(const Result& r) : r_(r) { result_layout(r, counts_, names_); }

    Lines lines() const {
        Lines out;
        for (const FinalBlock& fb : r_.blocks) {
            // Dereferenced unchecked: each slot in the result has to be one the catalogue knows.
            const BlockInfo& b = *find_block(fb.slot);
            if (!keyed_by_pairs(b.shape)) continue;
            const PairBlockGrids grids(b, counts_, names_);
            for (const PairGrid& g : grids.grids()) grid(b, fb, g, out);
        }
        return out;
    }

  private:
    // A cell of a packed block shows both directions of its pair: one value, or both where they
    // differ. The other blocks give each direction a cell of its own.
    std::string cell(const FinalBlock& fb, const PairGrid& g, const GridCell& c) const {
        // A negative word means that no word of the block belongs to this cell. This test must
        // come before the index is cast to an unsigned type.
        if (c.word < 0) return "-";
        const Value& x = fb.words[static_cast<std::size_t>(c.word)];
        if (g.square()) return number_text(x);
        const Value& y = fb.words[static_cast<std::size_t>(c.partner)];
        return same_value(x, y) ? number_text(x) : number_text(x) + " | " + number_text(y);
    }

    void grid(const BlockInfo& b, const FinalBlock& fb, const PairGrid& g, Lines& out) const {
        // Five-coefficient blocks hold mostly untouched coefficients: one line for those.
        if (g.record_word && std::all_of(g.cells.begin(), g.cells.end(), [&](const GridCell& c) {
                // A word without a value is compared as the marker, the same form start_value
                // gives for a block that starts out missing. Each cell is held against its own
                // start value, and a single difference brings back the full table.
                return same_value(fb.words[static_cast<std::size_t>(c.word)].value_or(marker()),
                                  start_value(b, c.word, marker()));
            })) {
            const double start = start_value(b, *g.record_word, marker());
            // A start equal to the marker is shown as a missing value, not as the marker's number.
            out.push_back("  " + g.title + ": every pair holds " +
                          number_text(start == marker() ? Value{} : Value{start}) +
                          ", its value when not given");
            return;
        }
        Table t{g.title, {}, {}};
        for (const Side& s : g.cols) t.columns.push_back(sides_label({s}));
        for (std::size_t r = 0; r < g.rows.size(); ++r) {
            std::vector<std::string> cells;
            for (std::size_t c = 0; c < g.cols.size(); ++c)
                cells.push_back(cell(fb, g, g.at(r, c)));
            t.rows.push_back({sides_label({g.rows[r]}), std::move(cells)});
        }
        render(t, out);
    }

    double marker() const { return r_.settings.marker; }

    const Result& r_;
    Counts counts_;
    Names names_;
};

// The case line, then each routine's name and `body`, or a note that it was skipped.
template <class Body> void print_routines(const Result& result, std::ostream& out, Body body) {
    print_case_line(result, out);
    for (const RoutineResult& r : result.routines) {
        out << "\n" << r.name << "\n";
        if (r.skipped)
            out << "  not in this library: skipped\n";
        else
            body(r, sections_of(result, r));
    }
}

} // namespace

// Headings appear only over sections that have lines; the summary is printed for every routine
// that ran, so an empty section still shows there as a count of zero.
void print_text(const Result& result, std::ostream& out) {
    print_routines(result, out, [&](const RoutineResult& r, const Sections& s) {
        if (!s.warnings.empty()) out << "  warnings:\n";
        print(s.warnings, out);
        if (!s.changes.empty()) out << "  changes:\n";
        print(s.changes, out);
        if (!s.pairs.empty()) out << "  pairs:\n";
        print(s.pairs, out);
        if (!s.siblings.empty()) out << "  sibling calls:\n";
        print(s.siblings, out);
        if (!s.notes.empty()) out << "  notes:\n";
        print(s.notes, out);
        if (!s.coverage.empty()) out << "  coverage:\n";
        print(s.coverage, out);
        print(summary_lines(r, s), out);
    });
}

void print_final(const Result& result, std::ostream& out) {
    print_case_line(result, out);
    out << "\nfinal values of the pair blocks (row / column):\n";
    print(FinalView(result).lines(), out);
}

void print_coverage(const Result& result, std::ostream& out) {
    print_routines(result, out, [&](const RoutineResult& r, const Sections&) {
        // Built afresh, since the sections hold the coverage without its pair lists. It is empty
        // only when the routine has no coverage entries, as each of them gives at least one line.
        const Lines lines = coverage_lines(result, r, true);
        if (lines.empty()) out << "  no pair blocks\n";
        print(lines, out);
    });
}

void print_summary(const Result& result, std::ostream& out) {
    print_routines(result, out, [&](const RoutineResult& r, const Sections& s) {
        print(summary_lines(r, s), out);
    });
    // The whole final view is rendered just to be counted. The count leaves out the case line and
    // the heading that print_final adds; a table of two rows adds 4, for its title, column header
    // and rows.
    out << "\nfinal view (--show final): "
        << count_text(static_cast<std::int64_t>(FinalView(result).lines().size()), "line") << "\n";
}

} // namespace tobrix::run
