/*
 * Holds the constant tables of shapes, blocks, views, host blocks and routines, and the lookups
 * over them. The slot number ties them together: a routine lists the slots it reads and writes, a
 * warning site or a view names a slot and a field, and find_block leads from a slot to its row,
 * whose shape leads on to its traits. The tables are fixed at compile time and never change, so
 * pointers and spans into them stay valid throughout the program. The searches return the first
 * match or nullptr, and some callers use the result unchecked, relying on the tables to agree with
 * each other.
 */
#include "engine/catalogue.h"

namespace tobrix::engine {

namespace {

// In the order of the Shape enumerators.
constexpr std::array<ShapeTraits, 10> kShapes = {{
    {Shape::Components, 1, false, Keyed::Component, Part::None, -1, "", "words",
     "per component, no data sets"},
    {Shape::ComponentsPerSet, 1, true, Keyed::Component, Part::None, -1, "", "words",
     "per component, with data sets"},
    {Shape::Coef5PerComponent, 5, true, Keyed::Component, Part::Coefficient, -1, "", "coefficients",
     "record of 5 coefficients per component, with data sets"},
    {Shape::TwoPerComponent, 2, true, Keyed::Component, Part::Word, -1, "", "words",
     "record of 2 words per component, with data sets"},
    {Shape::ThreePerComponent, 3, true, Keyed::Component, Part::Word, -1, "", "words",
     "record of 3 words per component, with data sets"},
    {Shape::Matrix, 1, true, Keyed::Pair, Part::None, -1, "pair", "words", "pairs of components"},
    {Shape::Coef5Matrix, 5, true, Keyed::Pair, Part::Coefficient, -1, "pair", "coefficients",
     "pairs, 5 coefficients"},
    {Shape::Triples, 1, true, Keyed::Triple, Part::None, -1, "triple", "words", "triples"},
    {Shape::Packed, 1, true, Keyed::PackedPair, Part::None, -1, "pair", "words",
     "packed electrolyte pairs"},
    {Shape::Records8, 8, true, Keyed::Pair, Part::Field, 2, "pair", "fields", "NRTL records"},
}};

// One row per slot, in rising order. The searches do not need the order, but they stop at the
// first match, so a second row for the same slot would never be found. The number after Fill is 0
// except in the rows whose Missing is NearValue: 0.3 for slots 178 and 480, 0.2 for 179 and 1459.
// Rows that end there leave the reach to the default in BlockInfo.
constexpr std::array kBlocks = {
    BlockInfo{28, "GM05_THREE", Shape::ThreePerComponent, Start::Zero, Missing::Zero, Fill::Default,
              0},
    BlockInfo{165, "GM18A_A", Shape::Components, Start::Marker, Missing::Marker, Fill::Default, 0},
    BlockInfo{166, "GM18A_PAIR_166", Shape::Coef5Matrix, Start::MarkerAtCoef0,
              Missing::MarkerAtCoef0, Fill::Estimate, 0},
    BlockInfo{167, "GM18A_PAIR_167", Shape::Coef5Matrix, Start::Zero, Missing::Zero, Fill::Estimate,
              0},
    BlockInfo{168, "GM18A_PAIR_168", Shape::Coef5Matrix, Start::Zero, Missing::Zero, Fill::Default,
              0},
    BlockInfo{169, "GM18A_PAIR_169", Shape::Coef5Matrix, Start::Zero, Missing::Zero, Fill::Default,
              0},
    BlockInfo{170, "GM18A_B", Shape::Components, Start::Marker, Missing::Marker, Fill::Default, 0},
    BlockInfo{171, "GM18A_PAIR_171", Shape::Coef5Matrix, Start::Zero, Missing::Zero, Fill::Default,
              0},
    BlockInfo{178, "GMELCM", Shape::Matrix, Start::Value, Missing::NearValue, Fill::Default, 0.3,
              Reach::OffDiagonal},
    BlockInfo{179, "GMELCN", Shape::Packed, Start::Value, Missing::NearValue, Fill::Default, 0.2},
    BlockInfo{188, "GM18_PAIR_188", Shape::Coef5Matrix, Start::MarkerAtCoef0,
              Missing::AtLeastMarker0, Fill::Default, 0, Reach::OffDiagonal},
    BlockInfo{189, "GM18_PAIR_189", Shape::Coef5Matrix, Start::Zero, Missing::Zero, Fill::Default,
              0, Reach::OffDiagonal},
    BlockInfo{190, "GM18_PAIR_190", Shape::Coef5Matrix, Start::Zero, Missing::Zero, Fill::Default,
              0, Reach::OffDiagonal},
    BlockInfo{191, "GM18_PAIR_191", Shape::Coef5Matrix, Start::Zero, Missing::Zero, Fill::Default,
              0, Reach::OffDiagonal},
    BlockInfo{192, "GM18_PAIR_192", Shape::Coef5Matrix, Start::Zero, Missing::Zero, Fill::Default,
              0, Reach::OffDiagonal},
    BlockInfo{193, "GM18_TRIPLE_193", Shape::Triples, Start::Zero, Missing::Zero, Fill::Default, 0},
    BlockInfo{194, "GM18_PAIR_194", Shape::Coef5Matrix, Start::MarkerAtCoef0,
              Missing::AtLeastMarker0, Fill::Default, 0, Reach::OffDiagonal},
    BlockInfo{204, "GMSA81_P", Shape::Matrix, Start::Marker, Missing::Marker, Fill::Default, 0},
    BlockInfo{205, "GMSA81_COEF", Shape::Coef5PerComponent, Start::Marker, Missing::Marker,
              Fill::Default, 0, Reach::FirstOfMolecules},
    BlockInfo{206, "GMSA81_C", Shape::ComponentsPerSet, Start::Marker, Missing::Marker,
              Fill::Default, 0},
    BlockInfo{207, "GMSA81_Q", Shape::Matrix, Start::Marker, Missing::Marker, Fill::Default, 0},
    BlockInfo{212, "GMSA81_A", Shape::ComponentsPerSet, Start::Marker, Missing::Marker,
              Fill::Default, 0},
    BlockInfo{213, "GMSA81_B", Shape::ComponentsPerSet, Start::Marker, Missing::Marker,
              Fill::PerComponent, 0},
    BlockInfo{360, "GM081E_SUBST", Shape::Components, Start::Marker, Missing::Marker, Fill::Default,
              0},
    BlockInfo{364, "GMSA81_B_SOURCE", Shape::Components, Start::Marker, Missing::Marker,
              Fill::Default, 0},
    BlockInfo{438, "VAQ003_DEFAULTS", Shape::Components, Start::Marker, Missing::Marker,
              Fill::Default, 0},
    BlockInfo{448, "VAQ003_TARGET", Shape::TwoPerComponent, Start::Marker, Missing::AbsMarker,
              Fill::PerComponent, 0, Reach::FirstWord},
    BlockInfo{480, "NRTL", Shape::Records8, Start::Nrtl3, Missing::NearValue, Fill::Default, 0.3,
              Reach::PairedOffDiagonal},
    BlockInfo{778, "GM18_TRIPLE_778", Shape::Triples, Start::Zero, Missing::Zero, Fill::Default, 0},
    BlockInfo{779, "GM18_TRIPLE_779", Shape::Triples, Start::Zero, Missing::Zero, Fill::Default, 0},
    BlockInfo{780, "GM18_TRIPLE_780", Shape::Triples, Start::Zero, Missing::Zero, Fill::Default, 0},
    BlockInfo{781, "GM18_TRIPLE_781", Shape::Triples, Start::Zero, Missing::Zero, Fill::Default, 0},
    BlockInfo{1451, "GM05_ONE", Shape::ComponentsPerSet, Start::Zero, Missing::Zero, Fill::Default,
              0},
    BlockInfo{1459, "GMENCN", Shape::Packed, Start::Value, Missing::NearValue, Fill::Default, 0.2},
};

// Gives one field of a block a name of its own: field 3 of slot 480. Fields count from 1 here,
// while paired_word in the shape table counts from 0.
constexpr std::array<BlockView, 1> kViews = {{{"NRTL(3)", 480, 3}}};

// In the order the host lays them out.
constexpr std::array<HostBlock, 5> kHostBlocks = {{
    {HostBlockKind::Charges, 13, 1, true},
    {HostBlockKind::Ids, kIdBlockSlot, 2, false},
    {HostBlockKind::AnionIndex, 180, 1, false},
    {HostBlockKind::CationIndex, 181, 1, false},
    {HostBlockKind::MoleculeIndex, 182, 1, false},
}};

// These lists alone decide which blocks a case gets: a slot missing from them is not laid out for
// the routine, and a case that gives it is refused unless another routine uses it. Each slot
// listed needs a row in kBlocks, because the case reader uses the result of find_block for them
// unchecked.
constexpr std::int64_t kGm081Writes[] = {178, 179};
constexpr std::int64_t kGm081eReads[] = {360};
constexpr std::int64_t kGm081eWrites[] = {179, 480};
constexpr std::int64_t kGm051eWrites[] = {480, 1459};
// Shared by GM05RK and GM05SR, which list no block that they write.
constexpr std::int64_t kGm05Reads[] = {28, 1451};
constexpr std::int64_t kGm18Writes[] = {188, 189, 190, 191, 192, 193, 194, 778, 779, 780, 781};
constexpr std::int64_t kGm18aReads[] = {165, 170};
constexpr std::int64_t kGm18aWrites[] = {166, 167, 168, 169, 171};
constexpr std::int64_t kGmsa81Reads[] = {364};
constexpr std::int64_t kGmsa81Writes[] = {204, 205, 206, 207, 212, 213};
constexpr std::int64_t kVaq003Reads[] = {438};
constexpr std::int64_t kVaq003Writes[] = {448};

// Messages 1 and 2 are about a pair of components, 3 and 4 a molecule and an electrolyte, 5 and 6
// two cations with a common anion, 7 and 8 two anions with a common cation.
constexpr WarningSite kGm081Warnings[] = {
    {1, 178, 0, 2, 6}, {2, 178, 0, 2, 5}, {3, 179, 0, 2, 4}, {4, 179, 0, 2, 3},
    {5, 179, 0, 2, 2}, {6, 179, 0, 2, 1}, {7, 179, 0, 2, 2}, {8, 179, 0, 2, 1},
};
// Messages 1 and 2 point at field 3 of slot 480, so site_block_name answers "NRTL(3)" for them.
// Field 0 matches no view, so messages 3 to 8 get the name of slot 179, GMELCN.
constexpr WarningSite kGm081eWarnings[] = {
    {1, 480, 3, 2, 8}, {2, 480, 3, 2, 7}, {3, 179, 0, 2, 4}, {4, 179, 0, 2, 3},
    {5, 179, 0, 2, 2}, {6, 179, 0, 2, 1}, {7, 179, 0, 2, 2}, {8, 179, 0, 2, 1},
};
// As for GM081E, but messages 3 to 8 are about slot 1459 and so are named GMENCN.
constexpr WarningSite kGm051eWarnings[] = {
    {1, 480, 3, 2, 14},  {2, 480, 3, 3, 13}, {3, 1459, 0, 2, 12}, {4, 1459, 0, 3, 11},
    {5, 1459, 0, 2, 10}, {6, 1459, 0, 3, 9}, {7, 1459, 0, 2, 10}, {8, 1459, 0, 3, 9},
};

// Slots 480 and 179 are the two blocks that GM081E writes, so a case that runs it has both laid
// out.
constexpr Substitution kGm081eSubstitution{{71, 74}, {480, 179}, 0.1};

// Slot 166 is written by GM18A, and 165 and 170 are the two blocks it reads, so all three are
// present in any case that runs it.
constexpr PairEstimate kGm18aEstimate{166, 1, {165, 170}};

// Shared by the rows of GM081, GM081E and GM051E.
constexpr std::string_view kElectrolyteRule =
    "the direction examined first wins when it is set (differs from the default by more than "
    "the tolerance)";
// Shared by the rows of GM18, GM18A and GMSA81.
constexpr std::string_view kLowerFirstRule =
    "the direction with the lower component first wins unless it is not given";

// A row gives the name, the summary, the slots read, the slots written, the warnings, the
// substitution, the rule and the estimate. Empty braces stand for an empty list, and nullptr keeps
// the place of the substitution where only a later member is given; members left off at the end
// take their defaults. The case reader lists the known routines in this order when it refuses a
// name.
constexpr std::array<RoutineInfo, 9> kRoutines = {{
    {"TOBRIX_GM081",
     "electrolyte NRTL: GMELCM and GMELCN pairs made symmetric, with warnings",
     {},
     kGm081Writes,
     kGm081Warnings,
     nullptr,
     kElectrolyteRule},
    {"TOBRIX_GM081E",
     "electrolyte NRTL: NRTL(3) and GMELCN pairs made symmetric, with warnings and the 0.1 "
     "substitution",
     kGm081eReads, kGm081eWrites, kGm081eWarnings, &kGm081eSubstitution, kElectrolyteRule},
    {"TOBRIX_GM051E",
     "electrolyte NRTL: NRTL(3) and GMENCN pairs made symmetric, with warnings",
     {},
     kGm051eWrites,
     kGm051eWarnings,
     nullptr,
     kElectrolyteRule},
    {"TOBRIX_GM05RK",
     "model 05 set-up, mode 0: hands each data set to the sibling routine",
     kGm05Reads,
     {},
     {}},
    {"TOBRIX_GM05SR",
     "model 05 set-up, mode 2: hands each data set to the sibling routine",
     kGm05Reads,
     {},
     {}},
    {"TOBRIX_GM18",
     "pair blocks made symmetric and filled, triples completed",
     {},
     kGm18Writes,
     {},
     nullptr,
     kLowerFirstRule},
    {"TOBRIX_GM18A",
     "pair blocks made symmetric and filled, ion pairs estimated",
     kGm18aReads,
     kGm18aWrites,
     {},
     nullptr,
     kLowerFirstRule,
     &kGm18aEstimate},
    {"TOBRIX_GMSA81",
     "per-component defaults, pair matrices made symmetric, three constants",
     kGmsa81Reads,
     kGmsa81Writes,
     {},
     nullptr,
     kLowerFirstRule},
    {"TOBRIX_VAQ003", "per-component defaults for missing values", kVaq003Reads, kVaq003Writes, {}},
}};

constexpr std::string_view kPrefix = "TOBRIX_";

// The first row that matches; nullptr for none.
template <class T, class Match> const T* first_of(std::span<const T> rows, Match match) {
    // Taken by reference, so the pointer returned leads into the table itself and outlives the
    // span passed in.
    for (const T& row : rows)
        if (match(row)) return &row;
    return nullptr;
}

} // namespace

// Indexes by the value of the enumerator without a search, so the rows of kShapes must keep the
// order of Shape. A new shape needs its row at the matching position, or the shapes from there on
// get the traits of another.
const ShapeTraits& traits(Shape shape) {
    return kShapes[static_cast<std::size_t>(shape)];
}

std::span<const BlockInfo> block_catalogue() {
    return kBlocks;
}

// The host's own slots, such as 13 for the charges, are in a separate table and give nullptr here;
// the case reader relies on that to refuse them as fields of "blocks".
const BlockInfo* find_block(std::int64_t slot) {
    return first_of(block_catalogue(), [&](const BlockInfo& b) { return b.slot == slot; });
}

std::span<const BlockView> block_views() {
    return kViews;
}

// Matches the whole name: "NRTL(3)" is found, plain "NRTL" is a block and not a view.
const BlockView* find_view(std::string_view name) {
    return first_of(block_views(), [&](const BlockView& v) { return v.name == name; });
}

// Finds the view that names the paired word of a block. The shape counts words from 0 and the view
// counts fields from 1, hence w + 1: for slot 480 the word is 2 and the view has field 3. A shape
// without a paired word has -1, which asks for field 0; no view has that, so the result is
// nullptr.
const BlockView* paired_view(const BlockInfo& b) {
    const std::int64_t w = traits(b.shape).paired_word;
    return first_of(block_views(),
                    [&](const BlockView& v) { return v.slot == b.slot && v.field == w + 1; });
}

std::span<const HostBlock> host_blocks() {
    return kHostBlocks;
}

const HostBlock* find_host_block(std::int64_t slot) {
    return first_of(host_blocks(), [&](const HostBlock& h) { return h.slot == slot; });
}

// The size of one host block, without its guard words.
__int128 host_block_words(const HostBlock& h, const Counts& c) {
    // A block kept per data set takes room for at least one set: s = 0 counts as 1, s = 3 as 3.
    // Other blocks are held once, whatever s is.
    const __int128 sets = h.per_data_set ? (c.s > 1 ? c.s : 1) : 1;
    // The first factor is widened so that the whole product is formed in 128 bits and not in the
    // narrower type of the counts.
    return __int128{h.words_per_component} * c.n * sets;
}

std::span<const RoutineInfo> routine_catalogue() {
    return kRoutines;
}

// "TOBRIX_GM18" gives "GM18", and a name without the prefix comes back whole. The result is a view
// into the argument, so the text behind it has to outlive the result.
std::string_view short_name(std::string_view name) {
    return name.substr(0, kPrefix.size()) == kPrefix ? name.substr(kPrefix.size()) : name;
}

// Accepts "TOBRIX_GM18" and "GM18" alike. The prefix is taken off the name in the table and whole
// names are compared, so "GM18" does not match GM18A. Case matters.
const RoutineInfo* find_routine(std::string_view name) {
    return first_of(routine_catalogue(), [&](const RoutineInfo& r) {
        return r.name == name || short_name(r.name) == name;
    });
}

// A routine that gives no warnings has an empty list, so the result is nullptr for every number.
const WarningSite* warning_site(const RoutineInfo& r, std::int64_t number) {
    return first_of(r.warnings, [&](const WarningSite& w) { return w.number == number; });
}

// Prefers the name of a view on exactly that slot and field, and otherwise takes the name of the
// block.
std::string_view site_block_name(const WarningSite& w) {
    const BlockView* v = first_of(
        block_views(), [&](const BlockView& v) { return v.slot == w.slot && v.field == w.field; });
    // find_block is used unchecked, so each slot in the warning tables must have a row in kBlocks.
    return v ? v->name : find_block(w.slot)->name;
}

// True for a block that is only written as well as for one that is only read, in line with
// used_slots() in the case reader.
bool uses_block(const RoutineInfo& r, std::int64_t slot) {
    // Goes over pointers to the two lists, so that one loop serves both without copying them.
    for (const auto* list : {&r.reads, &r.writes})
        for (std::int64_t s : *list)
            if (s == slot) return true;
    return false;
}

} // namespace tobrix::engine
