/*
 * Turns what the engine reports for one case into a flat list of findings that the output formats
 * can draw. findings_of() walks the issued warnings, then the notes, then, if asked, the changed
 * values, and gives each a rule id, a subject, a place in the case file and a verdict from the
 * allow list and the fail-on options. Fingerprints come last, over the finished list, because they
 * depend on the order of findings that are otherwise alike. The rule table is built with the same
 * ids that findings_of() writes, so a format can look up a name by id. Cases that could not be
 * checked have only their error text, from which the place is parsed.
 */
#include "run/check/findings.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <utility>

#include "run/check/check_format.h"
#include "run/number_text.h"
#include "run/report_text.h"

namespace tobrix::check {

namespace {

// Where a value the case typed stands in the case file; the file's start for one nobody typed.
SourceSpot spot_in(const std::string& path, const std::optional<engine::Typed>& typed) {
    if (!typed || !typed->where.known()) return {path, 1, 1};
    return {path, typed->where.line, typed->where.column};
}

// A warning points at the value it reports: for a negative one the direction typed with that
// value, else whichever direction of its pair the case typed, first direction first.
SourceSpot warning_spot(const std::string& path, const engine::Warning& w,
                        const engine::RoutineResult& rr) {
    // A warning without a pair, or with an index past the routine's pairs, has no typed value to
    // point at, so it gets the file's start.
    if (!w.pair || *w.pair >= rr.pairs.size()) return {path, 1, 1};
    const auto& typed = rr.pairs[*w.pair].typed;
    // Exact comparison is meant here: the direction sought is the one whose typed value is the
    // reported one. If neither matches, the loop below takes any typed direction.
    if (w.kind == engine::WarningKind::Negative)
        for (const auto& t : typed)
            if (t && t->value == w.value && t->where.known()) return spot_in(path, t);
    for (const auto& t : typed)
        if (t && t->where.known()) return spot_in(path, t);
    return {path, 1, 1};
}

// A changed word points at where the case wrote it (a placeholder that counts as not given
// included); a word the case left out, at the direction of its pair that the case typed.
class ChangeSpots {
  public:
    // Keeps a reference to the routine's result, so that result must outlive this object;
    // findings_of() builds one per routine inside its loop.
    explicit ChangeSpots(const engine::RoutineResult& rr) : rr_(rr) {
        for (std::size_t k = 0; k < rr.pairs.size(); ++k) {
            const engine::Pair& p = rr.pairs[k];
            // Both directions of a pair lead to the same entry, so a change to either word finds
            // it. emplace keeps the first entry if a word turns up again.
            pairs_.emplace(std::pair{p.first.slot, p.first.index}, k);
            pairs_.emplace(std::pair{p.first.slot, p.second_index}, k);
        }
    }

    // Tries the most exact place first: the typed value, then where the word was written, then the
    // typed partner in its pair, and at last the file's start.
    SourceSpot operator()(const std::string& path, const engine::Change& ch) const {
        if (ch.typed && ch.typed->where.known()) return spot_in(path, ch.typed);
        if (ch.written.known()) return {path, ch.written.line, ch.written.column};
        if (ch.element)
            if (const auto it = pairs_.find({ch.element->slot, ch.element->index});
                it != pairs_.end())
                for (const auto& t : rr_.pairs[it->second].typed)
                    if (t && t->where.known()) return spot_in(path, t);
        return {path, 1, 1};
    }

  private:
    const engine::RoutineResult& rr_;
    std::map<std::pair<std::int64_t, std::int64_t>, std::size_t> pairs_; // word -> its pair
};

// What each kind of the engine's notes says, for the rules of the machine formats.
std::string note_description(engine::NoteKind k) {
    switch (k) {
    case engine::NoteKind::TypedNotGiven:
        return "A typed value counts as not given, and a routine replaced it.";
    case engine::NoteKind::MarkerValue:
        return "The missing-value marker was typed where it is an ordinary value.";
    case engine::NoteKind::Conflict:
        return "Both directions of a pair were typed and differ; one was kept with no warning.";
    case engine::NoteKind::EstimateSkipped:
        return "An estimate was not made, for a missing input.";
    case engine::NoteKind::NeverRead:
        return "A typed value is read by none of the routines named.";
    case engine::NoteKind::OddCharge:
        return "A charge is not a whole number.";
    }
    // Reached only for a value outside the kinds above; with no default in the switch, a compiler
    // can warn when a new kind is not handled.
    return "A note of the engine.";
}

// "GMELCN H2O / (NA+ CL-), data set 1" as the subject, and the pair as an allow line names it.
void name_element(Finding& f, const engine::Element& e) {
    // The pair is set first because the subject is built from it.
    f.pair = engine::sides_label(e.sides);
    f.subject = engine::block_label(e) + " " + f.pair;
    if (e.data_set) f.subject += ", data set " + std::to_string(*e.data_set);
}

// The hash is a parameter so that fingerprint_of() can run the same text from two different
// starts. The cast to unsigned char keeps bytes above 127 from being sign-extended into the upper
// bits.
std::uint64_t fnv1a(std::string_view text, std::uint64_t hash) {
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    return hash;
}

// Fingerprints for the findings of one case, in order: alike findings are told apart by count.
void set_fingerprints(std::vector<Finding>& findings) {
    std::map<std::string, int> seen;
    for (Finding& f : findings) {
        // The NUL between parts keeps their borders: "a" with "bc" and "ab" with "c" would
        // otherwise give the same text. Line and column are left out, so moving a value within the
        // file does not change its fingerprint.
        std::string identity = f.at.file + '\0' + f.routine + '\0' + f.rule + '\0' + f.subject;
        // The count is looked up under the identity before the count is added to it. Two alike
        // findings thus end in 0 and 1, and swapping their order would swap their fingerprints.
        identity += '\0' + std::to_string(seen[identity]++);
        f.fingerprint = fingerprint_of(identity);
    }
}

std::string warning_summary(const engine::Warning& w, const engine::RoutineResult& rr) {
    // Covers the negative kind; whatever is left is worded as two directions that differ, with
    // both values when the pair is at hand.
    if (w.kind == engine::WarningKind::Negative)
        return "value below 0: " + run::number_text(w.value);
    if (w.pair && *w.pair < rr.pairs.size()) {
        const engine::Pair& p = rr.pairs[*w.pair];
        return "the two directions differ: " + run::number_text(p.given[0]) + " and " +
               run::number_text(p.given[1]);
    }
    return "the two directions differ";
}

} // namespace

std::string fingerprint_of(std::string_view identity) {
    // Two 64-bit hashes of 16 digits each, and the closing NUL.
    char hex[33];
    std::snprintf(hex, sizeof hex, "%016llx%016llx",
                  static_cast<unsigned long long>(fnv1a(identity, 0xcbf29ce484222325ULL)),
                  static_cast<unsigned long long>(fnv1a(identity, 0x84222325cbf29ce4ULL)));
    return hex;
}

std::string error_message(const CaseReport& r) {
    const std::string detail = error_detail(r);
    const SourceSpot at = error_spot(r);
    const std::string spot = std::to_string(at.line) + ":" + std::to_string(at.column) + ": ";
    // Strips the place only if the text starts with exactly the spot found: "12:7: bad value"
    // becomes "bad value". When error_spot() fell back to 1:1, the text normally has no such start
    // and is returned whole.
    return detail.rfind(spot, 0) == 0 ? detail.substr(spot.size()) : detail;
}

SourceSpot error_spot(const CaseReport& r) {
    SourceSpot at{r.path, 1, 1};
    const std::string detail = error_detail(r);
    std::int64_t line = 0, column = 0;
    int used = 0;
    // %n is not counted in sscanf's result, so 2 means both numbers were read, and `used` stays 0
    // unless the colon after the column matched too. For "12:7: bad" it is 6. A line or column
    // below 1 is refused, and the spot stays at 1:1.
    if (std::sscanf(detail.c_str(), "%" SCNd64 ":%" SCNd64 ": %n", &line, &column, &used) == 2 &&
        used > 0 && line > 0 && column > 0) {
        at.line = line;
        at.column = column;
    }
    return at;
}

std::string spot_text(const SourceSpot& s) {
    return s.file + ":" + std::to_string(s.line) + ":" + std::to_string(s.column);
}

std::string Finding::allow_entry() const {
    // With no pair named, the entry uses "*" in its place.
    return head() + " " + (pair.empty() ? "*" : pair);
}

Finding::Weight Finding::weight() const {
    // The order matters: failing outranks everything, so a note that fails is weighed as failing
    // and not as information.
    if (fails) return Weight::Fails;
    if (allowed_by || kind == Kind::Note) return Weight::Information;
    return Weight::Warning;
}

std::string Finding::head() const {
    switch (kind) {
    case Kind::Warning:
        return routine + " " + std::to_string(number);
    case Kind::Note:
        return routine + " " + note_kind;
    case Kind::Change:
        break;
    }
    // Changes have neither a message number nor a note kind, so one fixed word stands for them
    // all.
    return routine + " changed";
}

std::string Finding::detail() const {
    // A note's message names its block, pair and data set itself.
    return kind == Kind::Note ? summary : subject + ": " + summary;
}

std::string Finding::headline() const {
    return head() + ": " + detail();
}

// The allow list and the fail-on options are applied here, once, so the formats need only read
// allowed_by and fails.
std::vector<Finding> findings_of(const std::string& path, const engine::Result& result,
                                 const AllowList& allow, const FailOn& fail_on) {
    std::vector<Finding> out;
    for (const engine::RoutineResult& rr : result.routines)
        for (const engine::Warning& w : rr.warnings) {
            if (!w.issued) continue;
            Finding f;
            f.routine = std::string(engine::short_name(w.routine));
            f.number = w.number;
            f.rule = "message-" + std::to_string(w.number);
            f.subject = run::warning_subject(w);
            f.pair = engine::sides_label(w.sides);
            f.summary = warning_summary(w, rr);
            f.lines = w.lines;
            f.at = warning_spot(path, w, rr);
            f.allowed_by = allow.allowing_line(w, path);
            // A warning that some allow line covers never fails the check, whatever the options
            // say.
            f.fails = fail_on.warnings && f.allowed_by == 0;
            out.push_back(std::move(f));
        }
    for (const engine::Note& n : result.notes) {
        Finding f;
        f.kind = Finding::Kind::Note;
        // A note that names no routine gets "*", which also becomes the routine part of its head()
        // and allow_entry().
        f.routine = n.routine.empty() ? "*" : std::string(engine::short_name(n.routine));
        f.note_kind = std::string(engine::note_kind_name(n.kind));
        f.rule = "note-" + f.note_kind;
        if (n.element) {
            name_element(f, *n.element);
        } else {
            f.subject = "the case";
        }
        f.summary = n.message;
        f.at = n.where.known() ? SourceSpot{path, n.where.line, n.where.column}
                               : SourceSpot{path, 1, 1};
        f.allowed_by = allow.allowing_line(n, path);
        f.fails = fail_on.notes && f.allowed_by == 0;
        out.push_back(std::move(f));
    }
    // Without changes asked for, the list is complete here; fingerprints still have to be set
    // before returning.
    if (!fail_on.changes) {
        set_fingerprints(out);
        return out;
    }
    for (const engine::RoutineResult& rr : result.routines) {
        const ChangeSpots spot_of(rr);
        for (const engine::Change& ch : rr.changes) {
            // The store words the case's count of changed values counts.
            if (ch.area != "KEL_PLEX") continue;
            Finding f;
            f.kind = Finding::Kind::Change;
            f.routine = std::string(engine::short_name(rr.name));
            f.rule = "changed-value";
            if (ch.element) {
                name_element(f, *ch.element);
            } else {
                f.subject = ch.area + " " + ch.item;
            }
            f.summary = run::word_text(ch, false) + " -> " + run::word_text(ch, true);
            if (ch.provenance)
                f.summary += " (" + std::string(engine::provenance_label(*ch.provenance)) + ")";
            f.at = spot_of(path, ch);
            // Changes are not looked up in the allow list, and this loop runs only when changes
            // are to fail the check, so each one fails.
            f.fails = true;
            out.push_back(std::move(f));
        }
    }
    set_fingerprints(out);
    return out;
}

const std::vector<Rule>& finding_rules() {
    // The ids must equal the "message-" plus number that findings_of() writes, or rule_name() will
    // not find them.
    static const std::vector<Rule> rules = {
        {"message-1", "negative-component-pair", "A component-pair value is below 0."},
        {"message-2", "asymmetric-component-pair",
         "The two directions of a component pair differ."},
        {"message-3", "negative-molecule-electrolyte",
         "A molecule-electrolyte pair value is below 0."},
        {"message-4", "asymmetric-molecule-electrolyte",
         "The two directions of a molecule-electrolyte pair differ."},
        {"message-5", "negative-cation-pair",
         "A value of two cations with a common anion is below 0."},
        {"message-6", "asymmetric-cation-pair",
         "The two directions of two cations with a common anion differ."},
        {"message-7", "negative-anion-pair",
         "A value of two anions with a common cation is below 0."},
        {"message-8", "asymmetric-anion-pair",
         "The two directions of two anions with a common cation differ."},
    };
    // Built once, on first use, and shared by all callers: the message rules, then one per note
    // kind, then the rule for changes. References into it stay valid because it is never altered
    // afterwards.
    static const std::vector<Rule> all = [] {
        std::vector<Rule> r = rules;
        for (const engine::NoteKind k : engine::kNoteKinds) {
            std::string name(engine::note_kind_name(k));
            const std::string id = "note-" + name;
            // Only the readable name swaps '_' for '-'. The id, made just before, keeps the
            // engine's spelling because findings_of() uses it unchanged in Finding::rule.
            std::replace(name.begin(), name.end(), '_', '-');
            r.push_back({id, name, note_description(k)});
        }
        r.push_back({"changed-value", "changed-value",
                     "A routine changed a value of the store (with --fail-on changes)."});
        return r;
    }();
    return all;
}

const std::string& rule_name(const std::string& id) {
    for (const Rule& r : finding_rules())
        if (r.id == id) return r.name;
    // An id outside the table stands as its own name. This returns a reference to the argument, so
    // the caller's string must live as long as the result is used.
    return id;
}

} // namespace tobrix::check
