// The result of one run: everything the host saw, named in the case's own terms. This is the one
// structure that every front end renders (the text report, the JSON document, the check mode,
// the HTML page, the Python module); none of them infers anything of its own.
//
// Conventions:
// - Data sets and coefficient, word and field numbers count from 1, as users see them.
// - A Value is a parameter value as a reader sees it: std::nullopt stands for the case's
//   missing-value marker (exactly that double), never for any other number. JSON shows it as null.
// - A Side is one side of a pair or triple, or the component a per-component value belongs to:
//   one component ID ({"H2O"}), or an electrolyte, cation first ({"NA+", "CL-"}).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/case_model.h"
#include "engine/element.h"
#include "engine/source_location.h"

namespace tobrix::engine {

// Where a new or kept value came from, inferred from the values before and after the routine.
// name() gives the stable JSON name, label() the text the reports print.
enum class Provenance {
    Unchanged,        // "unchanged": neither direction given, and neither changed
    BothEqual,        // "both_equal": supplied on both sides and equal
    ThisDirection,    // "this_direction": the direction examined first gave it
    OtherDirection,   // "other_direction": the other direction of the pair gave it
    OtherPermutation, // "other_permutation": another permutation of a triple gave it
    Default,          // "default": the routine's default for a value not given
    PerComponent,     // "per_component": a per-component value (a default block)
    Estimate,         // "estimate": estimated from per-component values
    Substitution,     // "substitution": GM081E's 0.1 substitution under switch 71 or 74
    DirectionsDiffer, // "directions_differ": the two directions still differ afterwards
};
// How the check counts a pair of each provenance.
enum class PairBucket { None, Filled, Mirrored, Estimated, Differ };

// Everything about a provenance, one row each: its JSON name, the label the reports print, the
// letter and pale background of its cells on the HTML page (so that colour is never the only
// sign; the page's near-black text keeps a contrast well above 7:1 on it) and its check bucket.
struct ProvenanceInfo {
    Provenance provenance;
    std::string_view name;
    std::string_view label;
    std::string_view letter;
    std::string_view background;
    PairBucket bucket;
};
// Every provenance, in the order the page's legend lists them.
std::span<const ProvenanceInfo> provenances();
const ProvenanceInfo& provenance_info(Provenance p);
std::string_view provenance_name(Provenance p);
std::string_view provenance_label(Provenance p);

// "GMELCN", "NRTL(3)", "GM18_PAIR_188 coefficient 2": the block (and field) as reports name it.
std::string block_label(const Element& e);
// "H2O / (NA+ CL-)", "NA+", "H2O / MEOH / NA+": the sides as reports name them.
std::string sides_label(const std::vector<Side>& sides);

// A value the case typed for one word, and where it stands in the case file.
struct Typed {
    Value value;
    SourceLocation where; // unknown for a case that came from no file
    std::string source;   // the "source" of the entry that gave it; empty for none
};

// Which directions of a pair the case typed.
enum class Typing {
    Neither,    // "neither": both directions held the value of a block not given
    First,      // "first": only the direction examined first; the routine mirrored it
    Second,     // "second": only the other direction
    BothEqual,  // "both_equal": both, with the same value
    BothDiffer, // "both_differ": both, with different values; Pair::kept says which won
};
std::string_view typing_name(Typing t);

// A word that changed while the routine ran, anywhere the host can see.
struct Change {
    std::string area;               // "KEL_PLEX", "WUXA_PPSCLR", "HOLVEN_MSDIEL", "HOLVEN_FRENE"
    std::int64_t index;             // word within that area
    std::optional<Element> element; // KEL_PLEX words inside a laid-out block
    std::string item;               // a word outside any block: "size cell NM", "word 3"
    bool real;                      // the words hold reals (before_value/after_value are set)
    std::int64_t before_word, after_word; // the raw words
    Value before_value, after_value;      // set when `real`
    std::optional<Provenance> provenance; // set for parameter words
    std::optional<Typed> typed;           // what the case typed for this word, if it did
    // Where the case wrote this word, typed or not (a placeholder of a matrix or of "values"
    // that counts as not given); unknown for a word it left out.
    SourceLocation written;
};

// One pair of a pair block, both directions, as the routine left it.
struct Pair {
    Element first;              // the direction the routine examines first; sides in that order
    std::int64_t second_index;  // element of the other direction in the same block
    std::array<Value, 2> given; // before the routine: first, second
    std::array<Value, 2> final; // after the routine: first, second
    Value kept;                 // final[0], the value kept for the pair
    Provenance provenance;
    std::array<std::optional<Typed>, 2> typed; // what the case typed for each direction
    Typing typing = Typing::Neither;
};

// The source of the value a pair kept: that of the typed direction it came from (the first one's
// when both gave it); empty when it came from no entry with a source.
std::string_view kept_source(const Pair& p);

// The engine's own findings about a case, beside the host's warnings. Notes never change what
// runs; a front end may treat some kinds as errors (tobrix-run --strict).
enum class NoteKind {
    TypedNotGiven,   // "typed_not_given": a typed value that counts as not given, then replaced
    MarkerValue,     // "marker_value": the marker typed where it is an ordinary value
    Conflict,        // "conflict": both directions typed and different, one kept, no warning
    EstimateSkipped, // "estimate_skipped": an estimate not made, for a missing input
    NeverRead,       // "never_read": a typed value that none of the routines named reads
    OddCharge,       // "odd_charge": a charge that is not a whole number
};
inline constexpr std::array<NoteKind, 6> kNoteKinds = {
    NoteKind::TypedNotGiven,   NoteKind::MarkerValue, NoteKind::Conflict,
    NoteKind::EstimateSkipped, NoteKind::NeverRead,   NoteKind::OddCharge};
std::string_view note_kind_name(NoteKind k);
// nullopt for a name that is no kind.
std::optional<NoteKind> find_note_kind(std::string_view name);

struct Note {
    NoteKind kind;
    std::string routine;            // the routine it is about; empty when about the case alone
    std::optional<Element> element; // the block word, its sides and data set (none for a charge)
    std::vector<Value> values;      // the values concerned, as typed (then what became of them)
    SourceLocation where;           // where the user typed what the note is about
    std::string message;            // one line, in the case's terms
    // The run it is about: index into Result::routines (a case may name a routine twice); none
    // when about the case alone.
    std::optional<std::size_t> run = std::nullopt;
};

// Which pairs of one family of a pair block a routine visits, and which the case gave.
struct Coverage {
    std::string block;         // "GMELCN", "NRTL(3)", "GM18_PAIR_189"
    std::string family;        // "component pairs", "molecule-electrolyte pairs", ...
    bool coefficients = false; // one entry per coefficient of each pair
    // Indices into RoutineResult::pairs.
    std::vector<std::size_t> one_direction, both_directions, not_given;
    // The value every pair not given ended with, when they all ended alike.
    std::optional<Value> not_given_value;
    std::size_t pairs() const {
        return one_direction.size() + both_directions.size() + not_given.size();
    }
};

enum class WarningKind {
    Negative,  // "negative": a value below 0
    Asymmetric // "asymmetric": the two directions of a pair disagree
};
std::string_view warning_kind_name(WarningKind k);

// A warning the routine offered through the message gate, whether the gate let it through or not.
struct Warning {
    std::string routine;        // "TOBRIX_GM081"
    std::string identifier;     // the routine identifier given to the gate, trailing blanks trimmed
    std::int64_t number;        // message number, 1 to 8
    std::int64_t message_class; // message class, 2 or 3
    std::string template_id;    // "T1" to "T14"
    WarningKind kind;
    std::string block;       // "GMELCM", "NRTL(3)", "GMELCN", "GMENCN"
    std::vector<Side> sides; // the pair it is about, first direction first (empty if unknown)
    std::optional<std::int64_t> data_set;
    Value value;                     // the value it reports, exactly (the lines show 3 or 4 digits)
    std::optional<std::size_t> pair; // index into RoutineResult::pairs
    bool issued;                     // the gate said yes and the lines were printed
    std::vector<std::string> lines;  // as printed, trailing blanks trimmed; empty when not issued
};

// A word of the store as a reader names it: a block element, or a bare store word.
struct StoreLocation {
    std::int64_t store_word = -1;        // index in KEL_PLEX; -1 outside the store
    std::optional<std::int64_t> slot;    // the block it lies in (-1 is the component-ID block)
    std::optional<std::int64_t> element; // element in that block
};
// "slot 13 element 8", "component-ID block element 0", "KEL_PLEX word 3", "outside the store".
std::string location_label(const StoreLocation& l);

// One call of the sibling routine QANDU_GM05BB made by the model 05 set-up.
struct SiblingCall {
    std::string routine = "QANDU_GM05BB";
    std::int64_t mode;
    bool host_count_cell;             // the N argument was the host's own count cell, not a copy
    StoreLocation charge, three, one; // where the three sections handed over start
};

struct Summary {
    std::int64_t pairs_visited = 0;
    std::int64_t pairs_unchanged =
        0; // pairs with provenance Unchanged (the text report only counts them)
    std::int64_t values_changed = 0; // store words
    std::int64_t warnings_issued = 0;
    std::int64_t warnings_not_issued = 0; // offered, and refused by the gate
};

struct RoutineResult {
    std::string name;     // "TOBRIX_GM081"
    bool skipped = false; // the library lacks it (built-in example only); everything else empty
    std::vector<Warning> warnings; // in the order the routine offered them
    std::vector<Change> changes;   // in store order, then the other areas
    std::vector<Pair> pairs;       // every pair of the routine's pair blocks, block by block
    std::vector<SiblingCall> sibling_calls;
    std::vector<Coverage> coverage; // by pair block and family, in the routine's order
    Summary summary;
};

// A block as the routines left it, in store order (Value: nullopt is the marker).
struct FinalBlock {
    std::int64_t slot;
    std::string name;
    std::vector<Value> words;
};

// The case's settings as the run used them (the gate after any override).
struct Settings {
    std::int64_t data_sets;
    double marker, tolerance;
    std::int64_t mode;
    std::map<std::int64_t, std::int64_t> switches; // KEL_DBGOUT word -> value, as given
    std::optional<std::string> designated;         // the designated component's ID
    char delimiter;
    GatePolicy gate;
};

struct Result {
    std::string source;      // the case's source: file name, "-", "built-in example (...)"
    std::string title;       // the case's title; empty when it has none
    std::string description; // the case's description; empty when it has none
    std::string library;     // path of the library that ran
    std::vector<CaseComponent> components;
    Settings settings;
    std::vector<RoutineResult> routines;    // in the case's order
    std::vector<FinalBlock> blocks;         // every block laid out, by slot
    std::array<std::int64_t, 6> size_cells; // WUXA_PPSCLR words 62 to 67: NM, NC, NA, R1, R2, R3
    Summary summary;                        // all routines together
    std::vector<Note> notes; // about the case, then routine by routine, in the case's order
};

// The counts (S included) and names of the result's components, to walk its final blocks.
void result_layout(const Result& r, Counts& counts, Names& names);

// The six size cells' names, in order.
inline constexpr std::array<std::string_view, 6> kSizeCellNames = {"NM", "NC", "NA",
                                                                   "R1", "R2", "R3"};

} // namespace tobrix::engine
