#include "run/html/html_report.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "engine/block_forms.h"
#include "engine/engine.h"
#include "engine/pair_grid.h"
#include "run/html/changes_section.h"
#include "run/html/page_script.h"
#include "run/html/page_style.h"
#include "run/markup_text.h"
#include "run/number_text.h"
#include "run/report_text.h"

namespace tobrix::run {

namespace {

using namespace engine;

// Every text and attribute value of the page goes through the one markup escaper.
std::string escape(std::string_view s) {
    return html_text(s);
}

std::string data_set_text(const std::optional<std::int64_t>& s) {
    return s ? ", data set " + std::to_string(*s) : "";
}

// Orders sides as the case lists its components: molecules and ions in the case's order, an
// electrolyte by its cation, then its anion.
class SideOrder {
  public:
    explicit SideOrder(const Result& r) {
        for (std::size_t k = 0; k < r.components.size(); ++k) {
            position_[r.components[k].id] = k;
            kind_[r.components[k].id] = component_kind(r.components[k].charge);
        }
    }
    // The positions compare lexicographically. In a case that lists H2O, NA+, K+, CL-, the side
    // NA+ CL- has the key {1, 3} and comes before K+ CL- with {2, 3}. An id the case does not list
    // gets a position past the listed ones and so sorts last.
    std::vector<std::size_t> key(const Side& s) const {
        std::vector<std::size_t> k;
        for (const std::string& id : s) {
            const auto it = position_.find(id);
            k.push_back(it == position_.end() ? position_.size() : it->second);
        }
        return k;
    }
    bool operator()(const Side& a, const Side& b) const { return key(a) < key(b); }
    // An id the case does not list gives an empty string, which leaves the second line of its
    // header blank.
    std::string kind(const Side& s) const {
        if (s.size() != 1) return "electrolyte";
        const auto it = kind_.find(s[0]);
        return it == kind_.end() ? "" : it->second;
    }

  private:
    std::map<std::string, std::size_t> position_;
    std::map<std::string, std::string> kind_;
};

// One value cell of a matrix or table, already written out. Its provenance letter comes from
// the style sheet, so that a page of many thousand cells stays small.
std::string value_cell(const std::string& id, const Value& v, Provenance p,
                       const std::string& detail, const std::string& data,
                       const std::string& marks = "") {
    // `id`, `data` and `marks` go in as they stand, so callers must pass ready attribute text and
    // markup; the tooltip and the number are escaped here. The script finds cells by the class v.
    // An empty `id` drops the attribute, which the mirrored cell of a pair needs because an id may
    // occur only once in a page.
    std::string td = "<td";
    if (!id.empty()) td += " id=\"" + id + "\"";
    return td + " class=\"v p-" + std::string(provenance_name(p)) +
           (marks.empty() ? "" : " warned") + "\"" + data + " title=\"" + escape(detail) + "\">" +
           marks + escape(number_text(v)) + "</td>";
}

// The marks of a cell's warnings, each a link to its warning: "!" for an issued one, "(!)" for
// one the gate refused.
std::string warning_mark(const std::string& id, bool issued) {
    // `id` is the warning's, not the cell's, and has to equal the one render_warnings gives its
    // list item.
    return "<a class=\"w\" href=\"#" + id + "\" title=\"" +
           (issued ? "its warning" : "its warning, which the gate did not issue") + "\">" +
           (issued ? "!" : "(!)") + "</a>";
}

// The matrices of the pair blocks as one routine's section draws them: those that show a pair or
// a changed word of it, in the order the routine's pairs first reach them.
class Grids {
  public:
    explicit Grids(const Result& result) { result_layout(result, counts_, names_); }

    // A matrix and the cells the section fills in, already written out.
    struct Grid {
        const PairGrid* grid;
        bool changed = false; // a word of it changed
        std::map<std::pair<std::size_t, std::size_t>, std::string> cells;
    };

    // Where a word of a block goes: its matrix, and its row and column there.
    struct Place {
        Grid* grid;
        std::size_t row, col;
    };
    std::optional<Place> place(std::int64_t slot, std::int64_t word) {
        const BlockInfo* b = find_block(slot);
        if (!b || !keyed_by_pairs(b->shape)) return std::nullopt;
        auto it = blocks_.find(slot);
        if (it == blocks_.end())
            it = blocks_.emplace(slot, PairBlockGrids(*b, counts_, names_)).first;
        const auto at = it->second.place(word);
        if (!at) return std::nullopt;
        const auto [shown, added] = index_.emplace(std::pair(slot, at->grid), grids_.size());
        if (added) grids_.push_back({&it->second.grids()[at->grid], false, {}});
        return Place{&grids_[shown->second], at->row, at->col};
    }

    const std::deque<Grid>& all() const { return grids_; }

  private:
    Counts counts_;
    Names names_;
    std::map<std::int64_t, PairBlockGrids> blocks_;
    std::map<std::pair<std::int64_t, std::size_t>, std::size_t> index_; // (slot, grid) -> shown
    std::deque<Grid> grids_; // a Place stays valid while more are added
};

std::string side_header(const Side& s, const SideOrder& order, const char* scope) {
    return "<th scope=\"" + std::string(scope) + "\">" + escape(sides_label({s})) +
           "<span class=\"k\">" + order.kind(s) + "</span></th>";
}

std::string render_grid(const Grids::Grid& shown, const SideOrder& order) {
    const PairGrid& g = *shown.grid;
    std::string out = "<figure class=\"grid\"><figcaption>" + escape(g.title) +
                      "</figcaption><div class=\"scroll\" tabindex=\"0\"><table class=\"matrix\">"
                      "<thead><tr><th class=\"corner\" scope=\"col\">row / column</th>";
    for (const Side& c : g.cols) out += side_header(c, order, "col");
    out += "</tr></thead><tbody>";
    for (std::size_t r = 0; r < g.rows.size(); ++r) {
        out += "<tr>" + side_header(g.rows[r], order, "row");
        for (std::size_t c = 0; c < g.cols.size(); ++c) {
            const auto it = shown.cells.find({r, c});
            if (it != shown.cells.end())
                out += it->second;
            else
                out += g.at(r, c).diagonal() ? "<td class=\"none\">&#8212;</td>"
                                             : "<td class=\"none\"></td>";
        }
        out += "</tr>";
    }
    out += "</tbody></table></div></figure>";
    // A block nobody's values changed in folds into one line.
    if (!shown.changed)
        out = "<details class=\"folded\"><summary>" + escape(g.title) +
              ": nothing changed</summary>" + out + "</details>";
    return out;
}

// "H2O / MEA, data set 1: given 0.2 and 0.25, kept 0.2 (taken from this direction)"; the
// figure's caption names the block.
// What the case typed for one direction: the value, its entry's source and where it stands in
// the case file; "not given" when the case typed nothing for it.
std::string typed_text(const Pair& p, std::size_t k) {
    if (!p.typed[k]) return "not given";
    std::string t = given_text(p, k);
    const std::string at = location_text(p.typed[k]->where);
    return at.empty() ? t : t + " (line " + at + ")";
}

std::string pair_detail(const Pair& p) {
    std::string d = sides_label(p.first.sides) + data_set_text(p.first.data_set) + ": typed " +
                    typed_text(p, 0) + " and " + typed_text(p, 1);
    if (p.typing == Typing::BothDiffer) d += ", which differ";
    if (number_text(p.final[0]) != number_text(p.final[1]))
        d += ", left " + number_text(p.final[0]) + " and " + number_text(p.final[1]);
    return d + ", kept " + number_text(p.kept) + " (" +
           std::string(provenance_label(p.provenance)) + ")";
}

// Every field of the records a pair's value sits in (NRTL(1) to NRTL(8)), each direction on a
// line, as the routines left them; empty where the value is the only word of its element.
std::string record_detail(const Pair& p, const Result& result) {
    const BlockInfo* b = find_block(p.first.slot);
    const auto fb = std::find_if(result.blocks.begin(), result.blocks.end(),
                                 [&](const FinalBlock& x) { return x.slot == p.first.slot; });
    if (!p.first.field || !b || fb == result.blocks.end()) return "";
    const std::int64_t words = traits(b->shape).words, offset = *p.first.field - 1;
    const std::vector<Side> back(p.first.sides.rbegin(), p.first.sides.rend());
    std::string d;
    for (const auto& [sides, index] :
         {std::pair(p.first.sides, p.first.index), std::pair(back, p.second_index)}) {
        const std::int64_t start = index - offset;
        if (start < 0 || start + words > static_cast<std::int64_t>(fb->words.size())) return "";
        d += "\n" + sides_label(sides) + ":";
        for (std::int64_t w = 0; w < words; ++w)
            d += " " + record_key(*b, w) + " " +
                 number_text(fb->words[static_cast<std::size_t>(start + w)]);
    }
    return d;
}

// Requires `ch.element`, which callers test first. The line break ends up in the title attribute,
// and the detail box keeps it because its style is pre-wrap.
std::string change_detail(const Change& ch) {
    std::string d = block_label(*ch.element) + " " + sides_label(ch.element->sides) +
                    data_set_text(ch.element->data_set) + "\n" + number_text(ch.before_value) +
                    " -> " + number_text(ch.after_value);
    if (ch.provenance) d += ": " + std::string(provenance_label(*ch.provenance));
    return d;
}

std::string render_warnings(const RoutineResult& r, const std::string& rid) {
    if (r.warnings.empty()) return "<p class=\"quiet\">No warnings.</p>";
    std::string out = "<h3>Warnings</h3><ol class=\"warnings\">";
    for (std::size_t k = 0; k < r.warnings.size(); ++k) {
        const Warning& w = r.warnings[k];
        out += "<li class=\"warning" + std::string(w.issued ? "" : " not-issued") + "\" id=\"" +
               warning_id(rid, k) + "\">";
        if (w.issued) {
            out += "<pre>";
            for (const std::string& line : w.lines) out += escape(line) + "\n";
            out += "</pre>";
        } else {
            out += "<p class=\"gated\">Not issued: the gate said no to message " +
                   std::to_string(w.number) + " of &quot;" + escape(w.identifier) + "&quot;.</p>";
        }
        out += "<p class=\"about\">" + escape(warning_subject(w)) + ": " +
               escape(std::string(warning_kind_name(w.kind))) + ", value " +
               escape(number_text(w.value)) + " (message " + std::to_string(w.number) + ", class " +
               std::to_string(w.message_class) + ")";
        if (w.pair)
            out += " <a class=\"to-cell\" href=\"#" + pair_cell_id(rid, *w.pair, 0) +
                   "\">show the cell</a>";
        out += "</p></li>";
    }
    return out + "</ol>";
}

// Values of one side each (per-component blocks) as a table: a row per component, a column per
// block and data set.
// One table for each per-component block (each word of one): data sets as rows, components as
// columns, so that a table grows down with the data sets and only as wide as its components.
std::string render_per_component(const RoutineResult& r, DrawnCells& drawn,
                                 const SideOrder& order) {
    struct Table {
        std::vector<std::optional<std::int64_t>> sets;
        std::vector<Side> components;
        std::map<std::pair<std::optional<std::int64_t>, Side>, std::string> cells;
    };
    std::vector<std::string> labels;
    std::map<std::string, Table> tables;
    for (std::size_t k = 0; k < r.changes.size(); ++k) {
        const Change& ch = r.changes[k];
        if (!ch.element || ch.element->sides.size() != 1 || !ch.real || !ch.provenance) continue;
        const std::string label = block_label(*ch.element);
        if (!tables.count(label)) labels.push_back(label);
        Table& t = tables[label];
        const Side& side = ch.element->sides[0];
        const std::optional<std::int64_t>& set = ch.element->data_set;
        if (std::find(t.sets.begin(), t.sets.end(), set) == t.sets.end()) t.sets.push_back(set);
        if (std::find(t.components.begin(), t.components.end(), side) == t.components.end())
            t.components.push_back(side);
        const std::string id = change_cell_id(drawn.rid, k);
        drawn.words[{ch.element->slot, ch.element->index}] = {id, std::nullopt, 0, false, k};
        t.cells[{set, side}] =
            value_cell(id, ch.after_value, *ch.provenance, change_detail(ch), "");
    }
    if (labels.empty()) return "";
    std::string out = "<h3>Per-component values</h3>";
    for (const std::string& label : labels) {
        Table& t = tables[label];
        std::sort(t.sets.begin(), t.sets.end());
        std::sort(t.components.begin(), t.components.end(), order);
        out += "<figure class=\"grid\"><figcaption>" + escape(label) +
               "</figcaption><div class=\"scroll\" tabindex=\"0\"><table class=\"matrix\"><thead>"
               "<tr><th class=\"corner\" scope=\"col\">data set</th>";
        for (const Side& c : t.components) out += side_header(c, order, "col");
        out += "</tr></thead><tbody>";
        for (const std::optional<std::int64_t>& set : t.sets) {
            out += "<tr><th scope=\"row\">" +
                   (set ? "data set " + std::to_string(*set) : std::string("all")) + "</th>";
            for (const Side& c : t.components) {
                const auto it = t.cells.find({set, c});
                out += it == t.cells.end() ? "<td class=\"none\"></td>" : it->second;
            }
            out += "</tr>";
        }
        out += "</tbody></table></div></figure>";
    }
    return out;
}

// Triples and anything else that fits no matrix, one row each.
std::string render_list(const std::string& heading, const std::vector<std::string>& rows) {
    if (rows.empty()) return "";
    std::string out = "<h3>" + heading +
                      "</h3><div class=\"scroll\" tabindex=\"0\"><table class=\"list\"><thead>"
                      "<tr><th scope=\"col\">block</th><th scope=\"col\">sides</th><th "
                      "scope=\"col\">before</th><th scope=\"col\">after</th><th "
                      "scope=\"col\">where it came from</th></tr></thead><tbody>";
    // Each row is finished markup from list_row and must not be escaped again.
    for (const std::string& r : rows) out += r;
    return out + "</tbody></table></div>";
}

std::string list_row(const std::string& block, const std::string& sides, const std::string& before,
                     const std::string& cell, const std::string& label) {
    // `cell` is a complete table cell from value_cell and goes in as it is, while the other
    // arguments are plain text. It supplies the "after" column, so the five headings of
    // render_list match.
    return "<tr><td>" + escape(block) + "</td><td>" + escape(sides) + "</td><td>" + escape(before) +
           "</td>" + cell + "<td>" + escape(label) + "</td></tr>";
}

std::string render_routine(const RoutineResult& r, DrawnCells& drawn, const Result& result,
                           const SideOrder& order) {
    const std::string& rid = drawn.rid;
    std::string out =
        "<section class=\"routine\" id=\"" + rid + "\"><h2>" + escape(r.name) + "</h2>";
    if (r.skipped) return out + "<p class=\"quiet\">Not in this library: skipped.</p></section>";
    const Summary& s = r.summary;
    out += "<p class=\"counts\">" + escape(counts_text(s)) + " issued";
    if (s.warnings_not_issued) out += ", " + std::to_string(s.warnings_not_issued) + " not issued";
    out += ".</p>";
    // Which pairs of each block the case gave: the text report's lines.
    if (!r.coverage.empty()) {
        out += "<ul class=\"coverage\" aria-label=\"coverage\">";
        for (const Coverage& c : r.coverage)
            out += "<li>" + escape(coverage_text(c, result.settings.data_sets)) + "</li>";
        out += "</ul>";
    }

    // The warnings about each pair, to mark its cell.
    std::map<std::size_t, std::string> warned;
    for (std::size_t k = 0; k < r.warnings.size(); ++k)
        if (r.warnings[k].pair)
            warned[*r.warnings[k].pair] += warning_mark(warning_id(rid, k), r.warnings[k].issued);
    const auto warnings_of = [&](std::size_t pair) {
        const auto it = warned.find(pair);
        return it == warned.end() ? std::string() : it->second;
    };

    Grids grids(result);
    std::set<std::pair<std::int64_t, std::int64_t>> changed; // (slot, element) of changed words
    for (const Change& ch : r.changes)
        if (ch.element) changed.insert({ch.element->slot, ch.element->index});
    std::vector<std::string> loose; // pairs and triples that fit no matrix
    std::set<std::pair<std::int64_t, std::int64_t>> in_pairs; // (slot, element) shown by a pair
    for (std::size_t k = 0; k < r.pairs.size(); ++k) {
        const Pair& p = r.pairs[k];
        in_pairs.insert({p.first.slot, p.first.index});
        in_pairs.insert({p.first.slot, p.second_index});
        const std::string id = pair_cell_id(rid, k, 0);
        const std::string detail = pair_detail(p) + record_detail(p, result);
        const std::string data = " data-pair=\"" + std::to_string(k) + "\"";
        // The direction the case typed carries a mark; both, when the two typed values differ.
        const auto marked = [&](std::size_t dir) {
            if (p.typing == Typing::BothDiffer) return std::string(" data-typed=\"conflict\"");
            return p.typed[dir] ? std::string(" data-typed=\"typed\"") : std::string();
        };
        const auto place = grids.place(p.first.slot, p.first.index);
        // A molecule-electrolyte pair, and a pair no matrix holds, takes one cell; the other
        // matrices show both directions.
        const auto other = place ? grids.place(p.first.slot, p.second_index) : std::nullopt;
        drawn.words[{p.first.slot, p.first.index}] = {id, k, 0, !other, std::nullopt};
        drawn.words[{p.first.slot, p.second_index}] =
            other ? DrawnCell{pair_cell_id(rid, k, 1), k, 1, false, std::nullopt}
                  : DrawnCell{id, k, 0, true, std::nullopt};
        if (!place) {
            loose.push_back(list_row(block_label(p.first) + data_set_text(p.first.data_set),
                                     sides_label(p.first.sides),
                                     given_text(p, 0) + " and " + given_text(p, 1),
                                     value_cell(id, p.kept, p.provenance, detail,
                                                data + " data-dir=\"0\"", warnings_of(k)),
                                     std::string(provenance_label(p.provenance))));
            continue;
        }
        if (changed.count({p.first.slot, p.first.index}) ||
            changed.count({p.first.slot, p.second_index}))
            place->grid->changed = true;
        place->grid->cells[{place->row, place->col}] =
            value_cell(id, p.final[0], p.provenance, detail, data + " data-dir=\"0\"" + marked(0),
                       warnings_of(k));
        if (other)
            other->grid->cells[{other->row, other->col}] =
                value_cell(pair_cell_id(rid, k, 1), p.final[1], p.provenance, detail,
                           data + " data-dir=\"1\"" + marked(1));
    }
    // Words of the pair blocks that no pair covers (the diagonal), and triples.
    for (std::size_t k = 0; k < r.changes.size(); ++k) {
        const Change& ch = r.changes[k];
        if (!ch.element || !ch.real || !ch.provenance || ch.element->sides.size() < 2) continue;
        if (in_pairs.count({ch.element->slot, ch.element->index})) continue;
        const std::string id = change_cell_id(rid, k);
        drawn.words[{ch.element->slot, ch.element->index}] = {id, std::nullopt, 0, false, k};
        const auto place = grids.place(ch.element->slot, ch.element->index);
        const std::string cell =
            value_cell(id, ch.after_value, *ch.provenance, change_detail(ch), "");
        if (place) {
            place->grid->changed = true;
            place->grid->cells[{place->row, place->col}] = cell;
        } else
            loose.push_back(list_row(block_label(*ch.element) + data_set_text(ch.element->data_set),
                                     sides_label(ch.element->sides), number_text(ch.before_value),
                                     cell, std::string(provenance_label(*ch.provenance))));
    }
    if (!grids.all().empty()) {
        // One row of matrices a data set, so that data sets never interleave when rows wrap.
        std::set<std::optional<std::int64_t>> sets;
        for (const Grids::Grid& g : grids.all()) sets.insert(g.grid->data_set);
        out += "<h3>Pair blocks</h3>";
        for (const std::optional<std::int64_t>& set : sets) {
            out += "<div class=\"grids\">";
            for (const Grids::Grid& g : grids.all())
                if (g.grid->data_set == set) out += render_grid(g, order);
            out += "</div>";
        }
    }
    out += render_list("Triples and other entries", loose);
    out += render_per_component(r, drawn, order);
    out += render_warnings(r, rid);

    // Words outside the parameter blocks: size cells and the like.
    std::string other;
    for (std::size_t k = 0; k < r.changes.size(); ++k) {
        const Change& ch = r.changes[k];
        if (ch.element && !ch.element->sides.empty()) continue;
        const std::string id = change_cell_id(rid, k);
        drawn.other[k] = {id, std::nullopt, 0, false, k};
        other += "<tr><td>" + escape(ch.area) + "</td><td>" +
                 escape(ch.element ? block_label(*ch.element) : ch.item) + "</td><td>" +
                 escape(word_text(ch, false)) + "</td><td id=\"" + id + "\">" +
                 escape(word_text(ch, true)) + "</td></tr>";
    }
    if (!other.empty())
        out += "<h3>Other words</h3><table class=\"list\"><thead><tr><th scope=\"col\">area</th>"
               "<th scope=\"col\">word</th><th scope=\"col\">before</th><th "
               "scope=\"col\">after</th></tr></thead><tbody>" +
               other + "</tbody></table>";
    if (!r.sibling_calls.empty()) {
        out += "<h3>Sibling calls</h3><ul class=\"calls\">";
        for (const SiblingCall& c : r.sibling_calls)
            // The call's words are the engine's own (a routine name, a mode number): no markup.
            out += "<li>" + sibling_call_text(c) + "; " + escape(sibling_blocks_text(c)) + "</li>";
        out += "</ul>";
    }
    return out + "</section>";
}

std::string legend() {
    std::string out = "<section class=\"legend\" aria-label=\"legend\"><h2>Where each value came "
                      "from</h2><ul>";
    for (const ProvenanceInfo& s : provenances())
        out += "<li><span class=\"swatch p-" + std::string(s.name) + "\"></span> " +
               escape(std::string(s.label)) + "</li>";
    out += "<li><span class=\"swatch\" data-typed=\"typed\">&nbsp;</span> the direction the "
           "case typed</li><li><span class=\"swatch\" data-typed=\"conflict\">&nbsp;</span> both "
           "directions typed, with different values</li>";
    return out + "<li><span class=\"swatch warned\">!</span> the value drew a warning (the mark "
                 "links to it; (!) one the gate did not issue)</li></ul><p class=\"quiet\">Point "
                 "at a cell, or tap it, to see "
                 "what the case typed for both directions.</p></section>";
}

std::string style_sheet() {
    std::string css(kPageStyle);
    // Each provenance's cells: its background, and its letter after the value.
    for (const ProvenanceInfo& s : provenances())
        css += ".p-" + std::string(s.name) + "{background:" + std::string(s.background) + "}.p-" +
               std::string(s.name) + "::after{content:\"" + std::string(s.letter) + "\"}\n";
    return css;
}

std::string document(const std::string& title, const std::string& body, bool script) {
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                      "<meta name=\"generator\" content=\"tobrix-run " +
                      std::string(tool_version()) + "\"><title>" + escape(title) +
                      "</title><style>\n" + style_sheet() + "</style></head><body>" + body;
    if (script)
        // page.js: a click or tap on a cell shows its title in the box (touch screens have no
        // hover).
        out += "<div id=\"detail\" role=\"status\" aria-live=\"polite\"></div><script>\n" +
               std::string(kPageScript) + "</script>";
    return out + "</body></html>\n";
}

std::string summary(const Result& r) {
    std::map<std::string, std::vector<std::string>> by_kind;
    for (const CaseComponent& c : r.components) by_kind[component_kind(c.charge)].push_back(c.id);
    std::string components;
    for (const char* kind : {"molecule", "cation", "anion"}) {
        const auto& ids = by_kind[kind];
        if (ids.empty()) continue;
        if (!components.empty()) components += "; ";
        components += count_text(static_cast<std::int64_t>(ids.size()), kind) + ":";
        for (const std::string& id : ids) components += " " + id;
    }
    std::string routines;
    for (const RoutineResult& x : r.routines)
        routines += (routines.empty() ? "" : ", ") + x.name + (x.skipped ? " (skipped)" : "");
    const Summary& s = r.summary;
    std::string warnings = count_text(s.warnings_issued, "warning") + " issued";
    if (s.warnings_not_issued)
        warnings += ", " + std::to_string(s.warnings_not_issued) + " not issued by the gate";
    std::string out = "<dl class=\"summary\">";
    const auto row = [&](const char* term, const std::string& text) {
        out += "<dt>" + std::string(term) + "</dt><dd>" + escape(text) + "</dd>";
    };
    row("Case", r.source);
    if (!r.description.empty()) row("Description", r.description);
    row("Components", components);
    row("Data sets", std::to_string(r.settings.data_sets));
    row("Routines", routines);
    row("Warnings", warnings);
    row("Values changed", std::to_string(s.values_changed) + " (" +
                              count_text(s.pairs_visited, "pair") + " visited)");
    row("Library", r.library);
    return out + "</dl>";
}

// `prefix` starts every id, so that several results can share one document.
std::string page_body(const Result& result, const std::string& title, const std::string& prefix) {
    const SideOrder order(result);
    // The routines first: the list of changes links to the cells they drew.
    std::vector<DrawnCells> drawn(result.routines.size());
    std::string routines;
    for (std::size_t k = 0; k < result.routines.size(); ++k) {
        drawn[k].rid = prefix + "r" + std::to_string(k);
        routines += render_routine(result.routines[k], drawn[k], result, order);
    }
    std::string body = "<header class=\"top\"><h1>" + escape(title) + "</h1><nav>";
    for (std::size_t k = 0; k < result.routines.size(); ++k)
        body += "<a href=\"#" + drawn[k].rid + "\">" + escape(result.routines[k].name) + "</a>";
    return body + "</nav></header><main>" + summary(result) + changes_section(result, drawn) +
           legend() + routines + "</main>";
}

std::string page_title(const Result& result) {
    return result.title.empty() ? result.source : result.title;
}

// The page's style with every rule confined to `scope`: what it gives the page (body, :root) goes
// to the scope's own box, the rest to what lies inside it. The style sheet is the page's own:
// rules, and @media blocks of rules.
std::string scoped_style(std::string_view css, const std::string& scope) {
    std::string out;
    std::size_t at = 0;
    int depth = 0;
    while (at < css.size()) {
        const std::size_t open = css.find_first_of("{}", at);
        if (open == std::string_view::npos) break;
        if (css[open] == '}') { // the end of an @media block
            out += "}\n";
            --depth;
            at = open + 1;
            continue;
        }
        std::string_view selectors = css.substr(at, open - at);
        while (!selectors.empty() && std::isspace(static_cast<unsigned char>(selectors[0])))
            selectors.remove_prefix(1);
        if (selectors.starts_with("@media")) {
            out += std::string(selectors) + "{";
            ++depth;
            at = open + 1;
            continue;
        }
        const std::size_t close = css.find('}', open);
        const std::string_view rule = css.substr(open, close - open + 1);
        at = close + 1;
        if (selectors.starts_with("@")) { // @page: the printed page, not the scope's
            out += std::string(selectors) + std::string(rule) + "\n";
            continue;
        }
        std::string scoped;
        std::size_t from = 0;
        while (from <= selectors.size()) {
            std::size_t comma = selectors.find(',', from);
            if (comma == std::string_view::npos) comma = selectors.size();
            std::string_view one = selectors.substr(from, comma - from);
            while (!one.empty() && std::isspace(static_cast<unsigned char>(one.front())))
                one.remove_prefix(1);
            while (!one.empty() && std::isspace(static_cast<unsigned char>(one.back())))
                one.remove_suffix(1);
            if (!one.empty()) {
                if (!scoped.empty()) scoped += ",";
                scoped += one == "body" || one == ":root" ? scope : scope + " " + std::string(one);
            }
            from = comma + 1;
        }
        out += scoped + std::string(rule) + "\n";
    }
    while (depth-- > 0) out += "}";
    return out;
}

} // namespace

std::string html_page(const Result& result) {
    const std::string title = page_title(result);
    return document(title, page_body(result, title, ""), true);
}

std::string html_fragment(const Result& result) {
    static const std::string scope = ".tobrix-result";
    const std::string title = page_title(result);
    // Ids of their own, from what the fragment shows, so that links in one result of a notebook
    // never lead into another.
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (const unsigned char c : page_body(result, title, "")) hash = (hash ^ c) * 16777619u;
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "x%08x-", static_cast<unsigned>(hash));
    return "<div class=\"tobrix-result\"><style>\n" + scoped_style(style_sheet(), scope) +
           "</style>" + page_body(result, title, prefix) + "</div>";
}

std::string html_index(const std::string& title, const std::vector<IndexEntry>& entries) {
    std::string body = "<header class=\"top\"><h1>" + escape(title) +
                       "</h1></header><main><table class=\"index\"><thead><tr><th "
                       "scope=\"col\">case</th><th scope=\"col\">result</th><th "
                       "scope=\"col\">warnings</th><th scope=\"col\">values changed</th></tr>"
                       "</thead><tbody>";
    for (const IndexEntry& e : entries) {
        // An entry without an `href` shows its name as plain text, so the table has no link that
        // leads nowhere. `ok` affects only the colour and weight of the status, whose wording
        // comes from the entry.
        body += "<tr><td>" +
                (e.href.empty() ? escape(e.name)
                                : "<a href=\"" + escape(e.href) + "\">" + escape(e.name) + "</a>") +
                "</td><td" + (e.ok ? "" : " class=\"bad\"") + ">" + escape(e.status) + "</td>";
        body += "<td>" + escape(e.warnings) + "</td><td>" + escape(e.values_changed) + "</td>";
        body += "</tr>";
    }
    return document(title, body + "</tbody></table></main>", false);
}

} // namespace tobrix::run
