/*
 * Turns the value of --strict into a list of note kinds and prints the result's notes of those
 * kinds. parse_strict runs first and its list goes to report_strict_notes, whose return value
 * tells whether a note matched. An empty list matches nothing.
 */
#include "run/strict_notes.h"

#include <algorithm>
#include <ostream>

#include "engine/errors.h"
#include "run/report_text.h"

namespace tobrix::run {

std::vector<engine::NoteKind> parse_strict(const std::string& value) {
    if (value.empty()) return {};
    if (value == "all") return {engine::kNoteKinds.begin(), engine::kNoteKinds.end()};
    std::vector<engine::NoteKind> kinds;
    std::size_t from = 0;
    // For "a,b" the start moves from 0 to 2 to 4 and the loop ends. Since a start equal to the
    // size still counts, a trailing comma gives one more, empty name to look up.
    while (from <= value.size()) {
        const std::size_t to = std::min(value.find(',', from), value.size());
        const std::string name = value.substr(from, to - from);
        const auto kind = engine::find_note_kind(name);
        if (!kind) {
            std::string known;
            for (engine::NoteKind k : engine::kNoteKinds)
                known += (known.empty() ? "" : ", ") + std::string(engine::note_kind_name(k));
            throw engine::BadInput(
                "--strict", "", "unknown note kind \"" + name + "\" (known: all, " + known + ")");
        }
        // A kind named twice is harmless, as the list is only searched.
        kinds.push_back(*kind);
        from = to + 1;
    }
    return kinds;
}

bool report_strict_notes(const engine::Result& result, const std::vector<engine::NoteKind>& kinds,
                         std::ostream& err) {
    bool any = false;
    for (const engine::Note& n : result.notes)
        if (std::find(kinds.begin(), kinds.end(), n.kind) != kinds.end()) {
            err << engine::escape_controls(note_text(result.source, n)) << "\n";
            any = true;
        }
    return any;
}

} // namespace tobrix::run
