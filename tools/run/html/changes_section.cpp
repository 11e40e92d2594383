#include "run/html/changes_section.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "engine/catalogue.h"
#include "run/markup_text.h"
#include "run/number_text.h"
#include "run/report_text.h"

namespace tobrix::run {

std::string pair_cell_id(const std::string& rid, std::size_t pair, std::size_t direction) {
    return rid + "-p" + std::to_string(pair) + (direction == 0 ? "" : "-1");
}

std::string change_cell_id(const std::string& rid, std::size_t change) {
    return rid + "-c" + std::to_string(change);
}

std::string warning_id(const std::string& rid, std::size_t warning) {
    return rid + "-w" + std::to_string(warning);
}

namespace {

using namespace engine;

constexpr std::int64_t kLast = std::numeric_limits<std::int64_t>::max();

// One line of the list: a cell, or a finding that no cell shows.
struct Row {
    std::size_t routine = 0; // index into the result's routines; their count for the case alone
    std::tuple<std::int64_t, std::int64_t, std::size_t> key; // slot, element: the list's order
    std::string href;                                        // the cell (or warning) it links to
    bool is_cell = false;
    std::string block, pair, data_set, before, after; // text
    std::optional<Provenance> provenance;             // where the value came from
    std::vector<std::string> why;                     // markup: warnings and notes
    std::vector<SourceLocation> typed;                // where in the case file
    bool changed = false, flagged = false;
};

void add_typed(Row& row, const SourceLocation& where) {
    if (where.known() && std::find(row.typed.begin(), row.typed.end(), where) == row.typed.end())
        row.typed.push_back(where);
}

void describe_element(Row& row, const Element& e) {
    row.block = block_label(e);
    row.pair = sides_label(e.sides);
    row.data_set = e.data_set ? std::to_string(*e.data_set) : "";
}

// A changed word's values and where the one after came from.
void describe_change(Row& row, const Change& ch) {
    row.before = word_text(ch, false);
    row.after = word_text(ch, true);
    if (ch.provenance) row.provenance = ch.provenance;
}

class Rows {
  public:
    explicit Rows(const Result& r) : r_(r), case_index_(r.routines.size()) {}

    // The row of a drawn cell, made on first use from what the cell shows.
    Row& cell(std::size_t routine, const DrawnCell& c) {
        const auto [it, fresh] = index_.try_emplace({routine, c.id}, rows_.size());
        if (!fresh) return rows_[it->second];
        Row& row = rows_.emplace_back();
        row.routine = routine;
        row.href = c.id;
        row.is_cell = true;
        const RoutineResult& rr = r_.routines[routine];
        if (c.pair) {
            const Pair& p = rr.pairs[*c.pair];
            const std::size_t d = c.direction;
            describe_element(row, p.first);
            if (d == 1)
                row.pair =
                    sides_label(std::vector<Side>(p.first.sides.rbegin(), p.first.sides.rend()));
            if (c.whole_pair) {
                row.before = given_text(p, 0) + " and " + given_text(p, 1);
                row.after = number_text(p.final[0]);
                if (row.after != number_text(p.final[1]))
                    row.after += " and " + number_text(p.final[1]);
            } else {
                row.before = number_text(p.given[d]);
                row.after = number_text(p.final[d]);
            }
            row.provenance = p.provenance;
            for (const auto& t : p.typed)
                if (t) add_typed(row, t->where);
            row.key = {p.first.slot, d == 0 ? p.first.index : p.second_index, 0};
        } else if (c.change) {
            const Change& ch = rr.changes[*c.change];
            if (ch.element && !ch.element->sides.empty()) {
                describe_element(row, *ch.element);
                row.key = {ch.element->slot, ch.element->index, 0};
            } else {
                row.block = ch.area;
                row.pair = ch.element ? block_label(*ch.element) : ch.item;
                row.key = {kLast, kLast, *c.change};
            }
            describe_change(row, ch);
            if (ch.typed) add_typed(row, ch.typed->where);
        }
        return row;
    }

    // A row of its own, for a finding that no cell shows.
    Row& loose(std::size_t routine) {
        Row& row = rows_.emplace_back();
        row.routine = routine;
        row.key = {kLast, kLast, rows_.size()};
        return row;
    }

    std::vector<Row> sorted() {
        std::stable_sort(rows_.begin(), rows_.end(), [this](const Row& a, const Row& b) {
            // The case's own findings first, then routine by routine.
            const std::size_t x = a.routine == case_index_ ? 0 : a.routine + 1,
                              y = b.routine == case_index_ ? 0 : b.routine + 1;
            return std::tie(x, a.key) < std::tie(y, b.key);
        });
        return rows_;
    }

  private:
    const Result& r_;
    std::vector<Row> rows_;
    std::map<std::pair<std::size_t, std::string>, std::size_t> index_;
    std::size_t case_index_; // a Row's routine for the case alone
};

const DrawnCell* find_word(const DrawnCells& d, const Element& e) {
    const auto it = d.words.find({e.slot, e.index});
    return it == d.words.end() ? nullptr : &it->second;
}

std::string warning_why(const Warning& w, const std::string& id) {
    return "<a href=\"#" + html_text(id) + "\">warning, message " + std::to_string(w.number) +
           "</a> (" + html_text(warning_kind_name(w.kind)) +
           (w.issued ? "" : ", not issued by the gate") + ")";
}

std::string note_why(const Note& n) {
    return "<span class=\"note\">note " + html_text(note_kind_name(n.kind)) + ": " +
           html_text(n.message) + "</span>";
}

std::string filter(std::size_t all, std::size_t changed, std::size_t flagged) {
    // Radio buttons in a form of their own, so that two results in one notebook do not share a
    // group; the style sheet hides the rows the checked one leaves out.
    const auto option = [](const char* value, const std::string& text, bool checked) {
        return std::string("<label><input type=\"radio\" name=\"show\" value=\"") + value + "\"" +
               (checked ? " checked" : "") + "> " + text + "</label>";
    };
    return "<form class=\"filter\" aria-label=\"which rows to show\">Show: " +
           option("all", "all (" + std::to_string(all) + ")", true) +
           option("changed", "changed (" + std::to_string(changed) + ")", false) +
           option("flagged", "warned or noted (" + std::to_string(flagged) + ")", false) +
           "</form>";
}

std::string render_row(const Row& row, const Result& r) {
    std::string cls = std::string(row.changed ? "changed" : "") +
                      (row.flagged ? (row.changed ? " flagged" : "flagged") : "");
    std::string out = "<tr class=\"" + cls + "\"";
    if (row.is_cell) out += " data-cell=\"" + html_text(row.href) + "\"";
    out += "><td>" +
           html_text(row.routine < r.routines.size() ? short_name(r.routines[row.routine].name)
                                                     : "the case") +
           "</td><td>" + html_text(row.block) + "</td><td>";
    const std::string pair = html_text(row.pair.empty() ? "(no cell)" : row.pair);
    out += row.href.empty() ? pair : "<a href=\"#" + html_text(row.href) + "\">" + pair + "</a>";
    out += "</td><td>" + html_text(row.data_set) + "</td><td class=\"n\">" + html_text(row.before) +
           "</td><td class=\"n\">" + html_text(row.after) + "</td><td>";
    const std::string label = row.provenance ? std::string(provenance_label(*row.provenance)) : "";
    out += html_text(label);
    for (std::size_t k = 0; k < row.why.size(); ++k)
        out += (k || !label.empty() ? "; " : "") + row.why[k];
    out += "</td><td>";
    // FILE:LINE:COLUMN, which may break before its line where the column is narrow.
    for (std::size_t k = 0; k < row.typed.size(); ++k)
        out += (k ? "<br>" : "") + std::string("<code>") + html_text(r.source + ":") + "<wbr>" +
               html_text(location_text(row.typed[k])) + "</code>";
    return out + "</td></tr>";
}

} // namespace

std::string changes_section(const Result& result, const std::vector<DrawnCells>& drawn) {
    Rows rows(result);
    const std::size_t case_index = result.routines.size();
    for (std::size_t i = 0; i < result.routines.size() && i < drawn.size(); ++i) {
        const RoutineResult& rr = result.routines[i];
        const DrawnCells& d = drawn[i];
        for (std::size_t k = 0; k < rr.changes.size(); ++k) {
            const Change& ch = rr.changes[k];
            const DrawnCell* c = ch.element ? find_word(d, *ch.element) : nullptr;
            if (!c) {
                const auto it = d.other.find(k);
                if (it != d.other.end()) c = &it->second;
            }
            if (c) {
                Row& row = rows.cell(i, *c);
                row.changed = true;
                // The other direction's word says where its own value came from; a cell that
                // shows the whole pair says it for the direction examined first.
                if (c->pair && !c->whole_pair && ch.provenance) row.provenance = ch.provenance;
                continue;
            }
            Row& row = rows.loose(i); // drawn nowhere: listed, with nothing to link to
            row.changed = true;
            if (ch.element) describe_element(row, *ch.element);
            describe_change(row, ch);
        }
        for (std::size_t k = 0; k < rr.warnings.size(); ++k) {
            const Warning& w = rr.warnings[k];
            const std::string id = warning_id(d.rid, k);
            const DrawnCell* c = w.pair ? find_word(d, rr.pairs[*w.pair].first) : nullptr;
            Row& row = c ? rows.cell(i, *c) : rows.loose(i);
            if (!c) {
                row.block = w.block;
                row.pair = sides_label(w.sides);
                row.data_set = w.data_set ? std::to_string(*w.data_set) : "";
                row.href = id;
            }
            row.flagged = true;
            row.why.push_back(warning_why(w, id));
        }
    }
    for (const Note& n : result.notes) {
        // The cell of the word it is about, in its own run; a note about the case alone goes
        // to the first run that shows the word.
        const DrawnCell* c = nullptr;
        std::size_t at = case_index;
        for (std::size_t i = 0; i < drawn.size() && !c && n.element; ++i) {
            if (n.run && *n.run != i) continue;
            if ((c = find_word(drawn[i], *n.element))) at = i;
        }
        Row& row = c ? rows.cell(at, *c) : rows.loose(n.run.value_or(case_index));
        if (!c && n.element) describe_element(row, *n.element);
        row.flagged = true;
        row.why.push_back(note_why(n));
        add_typed(row, n.where);
    }
    const std::vector<Row> list = rows.sorted();
    std::size_t changed = 0, flagged = 0;
    for (const Row& row : list) {
        changed += row.changed;
        flagged += row.flagged;
    }
    std::string out = "<section class=\"changes\"><h2>What changed, warned or noted</h2>";
    if (list.empty())
        return out + "<p class=\"quiet\">Nothing changed, and nothing was warned about or "
                     "noted.</p></section>";
    out += filter(list.size(), changed, flagged) +
           "<div class=\"scroll\" tabindex=\"0\"><table class=\"list changes\"><thead><tr>"
           "<th scope=\"col\">routine</th><th scope=\"col\">block</th><th scope=\"col\">pair, "
           "linked to its cell</th><th scope=\"col\">data set</th><th scope=\"col\">before</th>"
           "<th scope=\"col\">after</th><th scope=\"col\">why</th><th scope=\"col\">typed at</th>"
           "</tr></thead><tbody>";
    for (const Row& row : list) out += render_row(row, result);
    return out + "</tbody></table></div></section>";
}

} // namespace tobrix::run
