/*
 * Turns a finished list of differences into text, JSON or Markdown without comparing anything
 * itself. The text and Markdown forms share the helpers that name a row, word its two states and
 * group rows under section headings, so they differ only in layout and escaping. The JSON form
 * bypasses those helpers and writes the fields separately, leaving out what a row does not have.
 */
#include "run/diff/diff_formats.h"

#include "engine/engine.h"
#include "engine/errors.h"
#include "run/json_report.h"
#include "run/number_text.h"
#include "run/report_text.h"

namespace tobrix::run {

namespace {

using engine::escape_controls;
using ojson = nlohmann::ordered_json;

// Here b picks the side: false for A, true for B. The row's values flag decides which pair of
// optionals is read, so a row must fill the pair that matches its flag or it shows as missing on
// both sides.
std::string state(const Difference& d, bool b) {
    if (d.values) {
        const auto& v = b ? d.b_value : d.a_value;
        return v ? number_text(*v) : std::string(b ? "(not in B)" : "(not in A)");
    }
    const auto& t = b ? d.b : d.a;
    return t ? *t : std::string(b ? "(not in B)" : "(not in A)");
}

// "setting data_sets", "GMELCM  H2O / NA+  data set 1", "warning GMELCN  H2O / (NA+ CL-) ...".
std::string where(const Difference& d) {
    // Rows about the case as a whole have neither block nor sides, so the subject names them: kind
    // "setting" with subject "data_sets" gives "setting data_sets".
    if (d.block.empty() && d.sides.empty()) return d.kind + " " + d.subject;
    // Value rows drop their kind and begin with the block name.
    std::string s = d.kind == "value" ? "" : d.kind + " ";
    s += d.block;
    if (!d.sides.empty()) s += "  " + engine::sides_label(d.sides);
    if (d.data_set) s += "  data set " + std::to_string(*d.data_set);
    return s;
}

std::string what_was_compared(const CaseDiff& d) {
    return d.after ? "final values, after running both" : "values as the cases give them";
}

// Rows in their order, each section under its heading once.
template <typename Heading, typename Row>
void by_section(const CaseDiff& d, Heading heading, Row row) {
    // Points into d.differences, which outlives the loop. Only neighbouring rows are compared, so
    // the rows of a section must stand together in the list, or its heading would appear again.
    const std::string* current = nullptr;
    for (const Difference& x : d.differences) {
        if (!current || *current != x.section) heading(x.section);
        current = &x.section;
        row(x);
    }
}

std::string markdown_cell(const std::string& s) {
    std::string out;
    // Controls are escaped first, so a backslash in that result is doubled here and shows
    // literally. An unescaped | would end the table cell early: "a|b" becomes "a\|b".
    for (char c : escape_controls(s)) {
        if (c == '|' || c == '\\' || c == '`' || c == '*' || c == '_' || c == '<' || c == '>' ||
            c == '[' || c == ']')
            out += '\\';
        out += c;
    }
    return out;
}

} // namespace

void print_diff_text(const CaseDiff& d, std::ostream& out) {
    out << "A: " << escape_controls(d.a_path) << "\nB: " << escape_controls(d.b_path)
        << "\ncompared: " << what_was_compared(d) << "\n";
    by_section(
        d, [&](const std::string& s) { out << "\n"
                                           << s << ":\n"; },
        [&](const Difference& x) {
            out << "  " << where(x) << ": " << state(x, false) << " -> " << state(x, true) << "\n";
        });
    out << "\n"
        << (d.differences.empty() ? "no differences"
                                  : count_text(d.differences.size(), "difference"))
        << "\n";
}

ojson diff_json(const CaseDiff& d) {
    ojson list = ojson::array();
    for (const Difference& x : d.differences) {
        ojson j = {{"section", x.section}, {"kind", x.kind}};
        if (!x.block.empty()) j["block"] = x.block;
        if (!x.sides.empty()) {
            ojson sides = ojson::array();
            for (const engine::Side& s : x.sides) sides.push_back(s);
            j["sides"] = std::move(sides);
        }
        if (x.data_set) j["data_set"] = *x.data_set;
        if (!x.subject.empty()) j["subject"] = x.subject;
        // A side that lacks the item gets no key at all, rather than null or the "(not in A)"
        // wording of the other forms.
        if (x.values) {
            if (x.a_value) j["a"] = value_json(*x.a_value);
            if (x.b_value) j["b"] = value_json(*x.b_value);
        } else {
            if (x.a) j["a"] = *x.a;
            if (x.b) j["b"] = *x.b;
        }
        list.push_back(std::move(j));
    }
    // The count comes from d, not from the list, which has been moved from by then.
    return {{"format", 1},
            {"tool", {{"name", "tobrix-run"}, {"version", engine::tool_version()}}},
            {"command", "diff"},
            {"a", d.a_path},
            {"b", d.b_path},
            {"after", d.after},
            {"differences", std::move(list)},
            {"summary", {{"differences", d.differences.size()}}}};
}

void print_diff_markdown(const CaseDiff& d, std::ostream& out) {
    out << "### tobrix-run diff\n\nA: " << markdown_cell(d.a_path)
        << ", B: " << markdown_cell(d.b_path) << "; compared: " << what_was_compared(d) << ".\n";
    by_section(
        d,
        [&](const std::string& s) {
            // The blank line after the heading and the one before the next set the table apart,
            // and each section starts a table of its own.
            out << "\n#### " << s << "\n\n| What | A | B |\n|---|---|---|\n";
        },
        [&](const Difference& x) {
            out << "| " << markdown_cell(where(x)) << " | " << markdown_cell(state(x, false))
                << " | " << markdown_cell(state(x, true)) << " |\n";
        });
    out << "\n"
        << (d.differences.empty() ? "No differences."
                                  : count_text(d.differences.size(), "difference") + ".")
        << "\n";
}

} // namespace tobrix::run
