/*
 * Reads an allow file into entries and finds the line that covers a given warning or note. parse()
 * takes the text line by line, checks the words from left to right and throws at the first fault
 * with its line and column. Once the text is read, it indexes the entries by a key made of
 * routine, number and pair. A lookup builds the same kind of key from the warning or note, so the
 * pair text stored here must match what sides_label() writes, character for character.
 * unknown_components() works instead from the separate IDs kept beside each pair.
 */
#include "run/check/allow_list.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <unordered_set>

#include "engine/catalogue.h"
#include "engine/errors.h"
#include "engine/suggest.h"
#include "run/case_file.h"

namespace tobrix::check {

namespace {

struct Word {
    std::string text;
    std::size_t column; // from 1
};

// The blank-separated words of `line`, with their columns; `offset` is the column of line[0].
std::vector<Word> words_of(std::string_view line, std::size_t offset) {
    // With offset 5, "H2O / X" gives H2O at column 5, "/" at 9 and X at 11.
    std::vector<Word> out;
    std::size_t k = 0;
    while (k < line.size()) {
        // Lines are cut at '\n' alone, so the '\r' of a CRLF file is dropped here as a blank.
        if (line[k] == ' ' || line[k] == '\t' || line[k] == '\r') {
            ++k;
            continue;
        }
        const std::size_t start = k;
        while (k < line.size() && line[k] != ' ' && line[k] != '\t' && line[k] != '\r') ++k;
        out.push_back({std::string(line.substr(start, k - start)), offset + start});
    }
    return out;
}

std::string upper(std::string s) {
    // toupper() is undefined for a negative char, hence the cast to unsigned char first.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> note_kind_names() {
    std::vector<std::string> names;
    for (const engine::NoteKind k : engine::kNoteKinds)
        names.emplace_back(engine::note_kind_name(k));
    return names;
}

// Entries for a note keep its kind where a warning's keep their message number.
std::int64_t note_number(engine::NoteKind k) {
    // A kind of value 0 becomes -1 and one of value 1 becomes -2, so kinds and message numbers 1
    // to 8 share one field and one key without clashing.
    return -1 - static_cast<std::int64_t>(k);
}

std::vector<std::string> routine_names() {
    std::vector<std::string> names;
    // Routines without warnings are left out: parse() would refuse such a suggestion next to a
    // message number.
    for (const engine::RoutineInfo& r : engine::routine_catalogue())
        if (!r.warnings.empty()) names.emplace_back(engine::short_name(r.name));
    return names;
}

} // namespace

AllowList AllowList::read(const std::string& path) {
    // An allow file is a few lines: 16 MiB is far past any, and bounds a device or a pipe.
    return parse(run::read_case_file(path, std::size_t{16} << 20, "allow file"), path);
}

AllowList AllowList::parse(std::string_view text, const std::string& source) {
    AllowList list;
    list.source_ = source;
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // On a last line without '\n', end is npos and substr() takes all that remains. A final
        // '\n' adds no extra line.
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        // The comment goes before anything else is looked at, so neither a glob nor an ID can
        // contain '#'. Only the tail is cut, which leaves the columns right.
        line = line.substr(0, line.find('#'));
        // It throws on every call, so the code after a check may rely on what was checked.
        const auto fail = [&](std::size_t column, const std::string& what) {
            throw engine::BadInput(
                source + ":" + std::to_string(number) + ":" + std::to_string(column), "", what);
        };
        Entry e;
        e.line = number;
        // An optional "GLOB: " before the routine.
        std::size_t offset = 1;
        if (const std::size_t colon = line.find(": "); colon != std::string_view::npos) {
            const std::vector<Word> glob = words_of(line.substr(0, colon), 1);
            if (glob.empty()) fail(colon + 1, "a path glob must come before \": \"");
            // The glob may hold blanks: its words are joined again with one space each, and blanks
            // around it are dropped.
            for (const Word& w : glob) e.glob += (e.glob.empty() ? "" : " ") + w.text;
            e.matcher = PathGlob(e.glob);
            offset = colon + 3;
            line = line.substr(colon + 2);
        }
        std::vector<Word> words = words_of(line, offset);
        if (words.empty()) {
            if (!e.glob.empty()) fail(offset, "a routine must follow the path glob");
            continue;
        }
        const Word& routine = words[0];
        const bool any_routine = routine.text == "*";
        // Past the next check, a null r means `*` and nothing else.
        const engine::RoutineInfo* r =
            any_routine ? nullptr : engine::find_routine(upper(routine.text));
        if (!any_routine && !r)
            fail(routine.column, "unknown routine \"" + routine.text + "\"" +
                                     engine::did_you_mean(routine.text, routine_names()));
        // The catalogue's spelling is stored rather than the typed one, so that letter case does
        // not split the keys. For `*` the routine stays empty.
        if (r) e.routine = std::string(r->name);
        if (words.size() < 2)
            fail(routine.column + routine.text.size(),
                 "a message number 1 to 8 or a note kind must follow the routine");
        const std::string& message = words[1].text;
        if (const auto kind = engine::find_note_kind(message)) {
            e.number = note_number(*kind);
        } else {
            const auto [p, ec] =
                std::from_chars(message.data(), message.data() + message.size(), e.number);
            // from_chars() stops at the first character that is no digit, so "4x" would pass as 4
            // if p were not compared with the end.
            if (ec != std::errc{} || p != message.data() + message.size() || e.number < 1 ||
                e.number > 8)
                fail(words[1].column, "\"" + message +
                                          "\" is not a message number 1 to 8 nor a note kind" +
                                          engine::did_you_mean(message, note_kind_names()));
            // Asked for message numbers alone: a routine that issues no warnings may still be
            // named with a note kind.
            if (r && r->warnings.empty())
                fail(routine.column, "\"" + routine.text + "\" issues no warnings");
        }
        if (words.size() < 3)
            fail(words[1].column + message.size(),
                 "a pair (such as H2O / (NA+ CL-)) or * must follow the number");
        // Pair and IDs stay empty, and the empty pair is what first_line() looks up for any pair.
        if (words.size() == 3 && words[2].text == "*") {
            list.entries_.push_back(std::move(e));
            continue;
        }
        // Sides joined by "/": a component ID, or "(CATION ANION)".
        std::vector<std::string> sides(1);
        // For "H2O / (NA+ CL-)", H2O fills the first side, "/" opens an empty second one, and the
        // last two words fill it together. The IDs are then H2O, NA+ and CL-.
        for (std::size_t k = 2; k < words.size(); ++k) {
            const Word& w = words[k];
            if (w.text == "/") {
                if (sides.back().empty()) fail(w.column, "a side of the pair is missing before /");
                sides.emplace_back();
                continue;
            }
            if (!sides.back().empty())
                fail(w.column, "\"" + w.text +
                                   "\" follows a side: write sides as A / B, an "
                                   "electrolyte as (CATION ANION)");
            if (w.text.front() == '(' && w.text.size() > 1 && k + 1 < words.size() &&
                words[k + 1].text.size() > 1 && words[k + 1].text.back() == ')') {
                // Steps past the anion as well, so the loop does not take it for a further side.
                const Word& anion = words[++k];
                // The ID starts one column after its parenthesis.
                e.ids.push_back({w.text.substr(1), w.column + 1});
                e.ids.push_back({anion.text.substr(0, anion.text.size() - 1), anion.column});
                sides.back() = w.text + " " + anion.text;
            } else if (w.text.front() == '(' || w.text.back() == ')') {
                fail(w.column, "an electrolyte is (CATION ANION), two IDs in parentheses");
            } else {
                e.ids.push_back({w.text, w.column});
                sides.back() = w.text;
            }
        }
        // The loop notices a missing side when it meets a "/", so a side missing at the end needs
        // its own check.
        if (sides.back().empty())
            fail(words.back().column, "a side of the pair is missing after /");
        if (sides.size() != 2)
            fail(words[2].column,
                 "a pair has two sides joined by /, not " + std::to_string(sides.size()));
        // Built anew with single spaces, so extra blanks in the file do not matter. The order of
        // the sides does: "A / B" does not cover "B / A".
        e.pair = sides[0] + " / " + sides[1];
        list.entries_.push_back(std::move(e));
    }
    // Indexes go in ascending order, on which first_line() relies to stop early. They are
    // positions, not pointers, so they stay valid when the list is copied or moved.
    for (std::size_t k = 0; k < list.entries_.size(); ++k) {
        const Entry& e = list.entries_[k];
        list.by_key_[key(e.routine, e.number, e.pair)].push_back(k);
    }
    return list;
}

std::string AllowList::key(const std::string& routine, std::int64_t number,
                           const std::string& pair) {
    return routine + " " + std::to_string(number) + " " + pair;
}

bool AllowList::Entry::applies_to(const std::string& path) const {
    return glob.empty() || matcher.matches(path);
}

std::size_t AllowList::allowing_line(const engine::Warning& w, const std::string& path) const {
    return first_line(w.routine, w.number, engine::sides_label(w.sides), path);
}

std::size_t AllowList::allowing_line(const engine::Note& n, const std::string& path) const {
    // A note without an element has an empty pair, so an entry that names a pair cannot cover it.
    return first_line(n.routine, note_number(n.kind),
                      n.element ? engine::sides_label(n.element->sides) : "", path);
}

std::size_t AllowList::first_line(const std::string& routine, std::int64_t number,
                                  const std::string& pair, const std::string& path) const {
    // The first entry in file order of those for this routine or any, this pair or any.
    std::size_t first = entries_.size();
    // Each of routine and pair is tried as given and as "any". When one is already empty, some
    // keys coincide, which repeats a lookup but cannot change the answer.
    for (const std::string& k : {key(routine, number, ""), key(routine, number, pair),
                                 key("", number, ""), key("", number, pair)}) {
        const auto it = by_key_.find(k);
        if (it == by_key_.end()) continue;
        // The list ascends, so its first applicable entry below `first` is the best this key can
        // offer.
        for (std::size_t e : it->second)
            if (e < first && entries_[e].applies_to(path)) {
                first = e;
                break;
            }
    }
    // entries_.size() stood for "none found"; 0 can say the same to callers because lines count
    // from 1.
    return first < entries_.size() ? entries_[first].line : 0;
}

std::vector<std::string> AllowList::unknown_components(
    const std::vector<std::pair<std::string, std::vector<std::string>>>& case_components) const {
    // The IDs of the cases each glob matches, gathered once a glob (entries often share one),
    // each into a hash set: the cost is the cases times the distinct globs, not times the entries.
    struct Known {
        // The views point into case_components, which outlives this local map.
        std::unordered_set<std::string_view> ids;
        std::vector<std::string> sorted; // for "did you mean", made when an ID is unknown
    };
    std::map<std::string, Known> by_glob;
    auto known_for = [&](const Entry& e) -> Known& {
        // References into a std::map survive later insertions, so the one returned stays good
        // while other globs are added.
        const auto [it, fresh] = by_glob.try_emplace(e.glob);
        if (fresh)
            for (const auto& [path, ids] : case_components)
                if (e.applies_to(path)) it->second.ids.insert(ids.begin(), ids.end());
        return it->second;
    };
    std::vector<std::string> out;
    for (const Entry& e : entries_) {
        if (e.ids.empty()) continue;
        Known& known = known_for(e);
        for (const Named& n : e.ids) {
            if (known.ids.count(n.id)) continue;
            // When the glob matches no case, ids is empty: every ID of the entry is reported, with
            // nothing to suggest.
            if (known.sorted.empty() && !known.ids.empty()) {
                known.sorted.assign(known.ids.begin(), known.ids.end());
                // A hash set has no fixed order; sorting keeps the candidates in the same order
                // from run to run.
                std::sort(known.sorted.begin(), known.sorted.end());
            }
            out.push_back(source_ + ":" + std::to_string(e.line) + ":" + std::to_string(n.column) +
                          ": \"" + engine::escape_controls(n.id) + "\" is not a component of " +
                          (e.glob.empty() ? "any case checked"
                                          : "any case checked that " +
                                                engine::escape_controls(e.glob) + " matches") +
                          engine::did_you_mean(n.id, known.sorted));
        }
    }
    return out;
}

std::vector<std::size_t> AllowList::lines() const {
    std::vector<std::size_t> out;
    for (const Entry& e : entries_) out.push_back(e.line);
    return out;
}

} // namespace tobrix::check
