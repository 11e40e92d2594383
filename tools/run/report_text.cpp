/*
 * Builds the phrases that reports use for changes, warnings, notes, pairs and sibling calls. Each
 * function turns one engine value into a string and keeps no state, so they can be called in any
 * order. Larger phrases are put together from count_text, number_text and the engine's own labels,
 * and optional parts such as a place, a source or a data set drop out with their punctuation when
 * absent.
 */
#include "run/report_text.h"

#include "engine/safe_text.h"
#include "run/number_text.h"

namespace tobrix::run {

// The plural is made by adding an "s", so the noun must be a regular one: 1 gives "1 pair", 0
// gives "0 pairs".
std::string count_text(std::int64_t n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

std::string word_text(const engine::Change& ch, bool after) {
    if (ch.real) return number_text(after ? ch.after_value : ch.before_value);
    return std::to_string(after ? ch.after_word : ch.before_word);
}

std::string counts_text(const engine::Summary& s) {
    return count_text(s.pairs_visited, "pair") + " visited, " +
           count_text(s.values_changed, "value") + " changed, " +
           count_text(s.warnings_issued, "warning");
}

std::string sibling_call_text(const engine::SiblingCall& c) {
    return c.routine + " mode " + std::to_string(c.mode) + ", N " +
           (c.host_count_cell ? "the host's count cell" : "a copy");
}

std::string sibling_blocks_text(const engine::SiblingCall& c) {
    return "charges at " + engine::location_label(c.charge) + ", three-word block at " +
           engine::location_label(c.three) + ", one-word block at " + engine::location_label(c.one);
}

std::string warning_subject(const engine::Warning& w) {
    std::string s = w.block;
    if (!w.sides.empty()) s += " " + engine::sides_label(w.sides);
    if (w.data_set) s += ", data set " + std::to_string(*w.data_set);
    return s;
}

std::string warning_heading(const engine::Warning& w) {
    return std::string(engine::short_name(w.routine)) + " message " + std::to_string(w.number);
}

std::string note_text(const std::string& source, const engine::Note& n) {
    const std::string kind(engine::note_kind_name(n.kind));
    // Without a known place the source name is left out too, since there is no position to point
    // to.
    if (!n.where.known()) return kind + ": " + n.message;
    return engine::place_text(source, n.where) + ": " + kind + ": " + n.message;
}

std::string coverage_text(const engine::Coverage& c, std::int64_t data_sets) {
    std::string noun = c.family;
    // Inserts before the final "s" of "pairs": in "molecule-electrolyte pairs" that word starts at
    // 21, so position 25 gives "molecule-electrolyte pair coefficients". The family name must
    // therefore contain "pairs".
    if (c.coefficients) noun.insert(noun.rfind("pairs") + 4, " coefficient");
    if (data_sets > 1) noun += " over " + std::to_string(data_sets) + " data sets";
    // A pair given in both directions counts once: 10 in one direction and 2 in both make 12
    // given.
    const std::size_t given = c.one_direction.size() + c.both_directions.size();
    std::string s = c.block + ": " + std::to_string(given) + " of " + std::to_string(c.pairs()) +
                    " " + noun + " given";
    if (!c.both_directions.empty())
        s += ", " + std::to_string(c.both_directions.size()) + " of them in both directions";
    // Pairs that were not given are shown with the value they have instead, if there is one to
    // name.
    if (!c.not_given.empty())
        s += "; " + std::to_string(c.not_given.size()) +
             (c.not_given_value ? " at " + number_text(*c.not_given_value) : " not given");
    return s;
}

std::string typing_text(const engine::Pair& p) {
    using engine::Typing;
    // An empty string stands for a direction that was not typed or whose place is unknown.
    auto at = [](const std::optional<engine::Typed>& t) {
        return t && t->where.known() ? engine::location_text(t->where) : std::string();
    };
    std::string s, a = at(p.typed[0]), b = at(p.typed[1]);
    switch (p.typing) {
    case Typing::Neither:
        return "";
    case Typing::First:
        return "; typed in this direction only" + (a.empty() ? "" : ", at " + a);
    case Typing::Second:
        return "; typed in the other direction only" + (b.empty() ? "" : ", at " + b);
    case Typing::BothEqual:
        s = "; typed in both directions, equal";
        break;
    case Typing::BothDiffer:
        s = "; typed in both directions, differing";
        break;
    }
    // The places are named only if both are known, as one alone would not say which direction it
    // belongs to.
    return s + (a.empty() || b.empty() ? "" : ", at " + a + " and " + b);
}

const char* component_kind(double charge) {
    // The comparison with 0 is exact, so any nonzero charge, however small, makes an ion.
    return charge == 0 ? "molecule" : charge < 0 ? "anion" : "cation";
}

std::string given_text(const engine::Pair& p, std::size_t k) {
    const std::string v = number_text(p.given[k]);
    if (!p.typed[k] || p.typed[k]->source.empty()) return v;
    return v + " [" + engine::escape_controls(p.typed[k]->source) + "]";
}

} // namespace tobrix::run
