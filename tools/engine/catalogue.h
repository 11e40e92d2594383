// Everything the engine knows about the host's blocks and the library's routines, one row each:
// the shapes a block can have, the parameter blocks a case may give, the fixed blocks the host
// lays out from the components, named views of a block's field, and the routines with the
// blocks they use, their warning sites and their substitution. Every other part of the engine
// and of the front ends reads these rows; adding a block or a shape is a row here.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace tobrix::engine {

// Species counts of a case. Kinds follow the charge: exactly 0 a molecule, below 0 an anion,
// any other value a cation.
struct Counts {
    std::int64_t n = 0, nm = 0, nc = 0, na = 0, s = 0;
    std::int64_t q() const { return nm * nc * na; }
    // One data set's part of a packed pair block.
    std::int64_t l() const { return nc * na * (2 * nm + nc + na - 2); }
};

// --- Shapes -----------------------------------------------------------------------------------

enum class Shape {
    Components,        // N words, no data set
    ComponentsPerSet,  // N words per data set
    Coef5PerComponent, // 5 coefficients per component and data set
    TwoPerComponent,   // 2 words per component and data set, the first one used
    ThreePerComponent, // 3 words per component and data set
    Matrix,            // N x N per data set, pair (i, j) at s*N*N + j*N + i
    Coef5Matrix,       // 5 coefficients per ordered pair and data set
    Triples,           // N x N x N per data set, triple (x, y, z) at s*N^3 + x + N*y + N*N*z
    Packed,            // packed electrolyte pair block, L words per data set
    Records8,          // 8-word record per ordered pair and data set, NRTL(1) to NRTL(8)
};

// What an element of a block belongs to, and so how a case names it.
enum class Keyed {
    Component,  // one component: {"H2O": v}
    Pair,       // an ordered pair of components, element (i, j) at (j*N + i) words per element
    PackedPair, // a molecule and an electrolyte, or two electrolytes sharing an ion
    Triple,     // an ordered triple of components, element (x, y, z) at x + N*y + N*N*z
};

// What the words of one element are called, where an element holds several.
enum class Part { None, Coefficient, Word, Field };

struct ShapeTraits {
    Shape shape;
    std::int64_t words; // per element
    bool data_sets;     // the block repeats per data set
    Keyed keyed;
    Part part;
    // The word of an element whose two directions the routines make agree: -1 for every word.
    std::int64_t paired_word;
    // The entries' key in the named form ("pair", "triple"); empty for per-component blocks.
    std::string_view entry_key;
    std::string_view noun; // the parts of an element in messages: "coefficients", "fields", ...
    std::string_view documented; // the shape as docs/case-format.md names it in block tables
};

const ShapeTraits& traits(Shape shape);
// A block of pairs, plain or packed: each element has a second direction, the pair's other one.
inline bool keyed_by_pairs(Shape shape) {
    return traits(shape).keyed == Keyed::Pair || traits(shape).keyed == Keyed::PackedPair;
}

// --- Parameter blocks -------------------------------------------------------------------------

// The value every word of a block not given in a case starts with.
enum class Start {
    Marker,
    Zero,
    Value,         // BlockInfo::value
    MarkerAtCoef0, // the marker in coefficient 1 of each pair, zero elsewhere
    Nrtl3,         // BlockInfo::value in the record's paired word, NRTL(3), zero in the others
};

// When a word that a routine examines counts as not given by the user.
enum class Missing {
    Marker,         // equal to the marker
    AbsMarker,      // its magnitude equals the marker
    Zero,           // equal to zero
    MarkerAtCoef0,  // coefficient 1 equal to the marker, other coefficients equal to zero
    AtLeastMarker0, // coefficient 1 at or above the marker, other coefficients equal to zero
    NearValue,      // within the tolerance of BlockInfo::value
};

// Where a value came from when it is none of the values the routine found.
enum class Fill { Default, PerComponent, Estimate };

// Which words of a block its routines read; a value typed anywhere else changes nothing.
enum class Reach {
    All,
    OffDiagonal,       // pairs of two different components
    PairedOffDiagonal, // the paired word (ShapeTraits::paired_word) of two different components
    FirstWord,         // the first word of each component's record
    FirstOfMolecules,  // the first word of each molecule's record (charge exactly 0)
};

struct BlockInfo {
    std::int64_t slot;
    const char* name; // the name users see and cases use
    Shape shape;
    Start start;
    Missing missing;
    Fill fill;
    double value; // the parameter's default, where it has one
    Reach reach = Reach::All;
};

// Every block a case may give, in slot order.
std::span<const BlockInfo> block_catalogue();
const BlockInfo* find_block(std::int64_t slot);

// A field of a record block under a name of its own: "NRTL(3)" is field 3 of slot 480.
struct BlockView {
    std::string_view name;
    std::int64_t slot;
    int field; // from 1
};

std::span<const BlockView> block_views();
const BlockView* find_view(std::string_view name);
// The view of a block's paired field ("NRTL(3)" for slot 480); nullptr when it has none.
const BlockView* paired_view(const BlockInfo& b);

// --- Fixed host blocks ------------------------------------------------------------------------

// Pseudo-slot of the component-ID block, as the emulator names it.
inline constexpr std::int64_t kIdBlockSlot = -1;

// The blocks the host lays out from the components alone: a case never gives them.
enum class HostBlockKind { Charges, Ids, AnionIndex, CationIndex, MoleculeIndex };

struct HostBlock {
    HostBlockKind kind;
    std::int64_t slot;
    std::int64_t words_per_component;
    // The block repeats per data set (at least once): the model-05 set-up steps the charge block
    // by N per data set; the other routines read its first N words.
    bool per_data_set;
};

std::span<const HostBlock> host_blocks();
const HostBlock* find_host_block(std::int64_t slot);
// Words of a fixed block for these counts, without overflow.
__int128 host_block_words(const HostBlock& h, const Counts& c);

// --- Routines ---------------------------------------------------------------------------------

// One warning a routine can issue: its message number (odd: a value below 0; even: a pair whose
// directions disagree), the block it is about (and the field, for a record block), its message
// class and its template, T1 to T14.
struct WarningSite {
    int number;
    std::int64_t slot;
    int field; // from 1; 0 for a block of single values
    int message_class;
    int template_number;
};

// A value that a routine writes in place of a pair's values when one of the switches is on.
struct Substitution {
    std::array<std::int64_t, 2> switches; // KEL_DBGOUT words
    std::array<std::int64_t, 2> slots;
    double value;
};

// A value a routine estimates, for a pair given on neither side, from per-component inputs:
// when one of them is missing it makes no estimate.
struct PairEstimate {
    std::int64_t slot;
    int coefficient;                    // from 1
    std::array<std::int64_t, 2> inputs; // per-component blocks, read for both components
};

struct RoutineInfo {
    std::string_view name; // the exported symbol
    std::string_view what; // one line for --help and the documents
    // Blocks it reads, or hands to a sibling routine, and never writes.
    std::span<const std::int64_t> reads;
    // Blocks it reads and writes, in the order it works through them.
    std::span<const std::int64_t> writes;
    std::span<const WarningSite> warnings; // by message number; empty: it issues none
    const Substitution* substitution = nullptr;
    // Which direction of a pair given on both sides it keeps, in the engineer's terms.
    std::string_view pair_rule = {};
    const PairEstimate* estimate = nullptr;
};

std::span<const RoutineInfo> routine_catalogue();
// "GM081" or "TOBRIX_GM081"; nullptr for any other name.
const RoutineInfo* find_routine(std::string_view name);
// "GM081" for "TOBRIX_GM081"; any other name as it is.
std::string_view short_name(std::string_view name);
// The site of message `number`; nullptr when the routine has none.
const WarningSite* warning_site(const RoutineInfo& r, std::int64_t number);
// "NRTL(3)", "GMELCN": the block of a warning site as reports name it.
std::string_view site_block_name(const WarningSite& w);
bool uses_block(const RoutineInfo& r, std::int64_t slot);

} // namespace tobrix::engine
