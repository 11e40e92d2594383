// The parameter blocks that tobrix-run knows: their layouts in the store, the values a block
// takes when a case does not give it, when a word counts as not given, and how each element is
// named for a reader (component IDs, data set, direction of a pair).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/element.h"

namespace tobrix::engine {

// Species counts of a case. Kinds follow the charge: exactly 0 a molecule, below 0 an anion,
// any other value a cation.
struct Counts {
    std::int64_t n = 0, nm = 0, nc = 0, na = 0, s = 0;
    std::int64_t q() const { return nm * nc * na; }
    // One data set's part of a packed pair block.
    std::int64_t l() const { return nc * na * (2 * nm + nc + na - 2); }
};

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

// The value every word of a block not given in a case starts with.
enum class Start {
    Marker,
    Zero,
    Value,         // BlockInfo::value
    MarkerAtCoef0, // the marker in coefficient 1 of each pair, zero elsewhere
    Nrtl3,         // BlockInfo::value in NRTL(3), zero in the other seven record words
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

struct BlockInfo {
    std::int64_t slot;
    const char* name; // the name users see and cases use
    Shape shape;
    Start start;
    Missing missing;
    Fill fill;
    double value; // the parameter's default, where it has one
};

// Every block a case may give, in slot order.
std::span<const BlockInfo> block_catalogue();
const BlockInfo* find_block(std::int64_t slot);
std::string block_name(const BlockInfo& b);
bool has_data_sets(const BlockInfo& b);

std::int64_t block_words(const BlockInfo& b, const Counts& c);
// Words of one data set's part (of the whole block, for blocks without data sets).
std::int64_t set_words(const BlockInfo& b, const Counts& c);
// The same, without overflow, for the size checks made before anything is laid out.
__int128 block_words_wide(const BlockInfo& b, const Counts& c);
double start_value(const BlockInfo& b, std::int64_t e, double marker);
bool not_given(const BlockInfo& b, std::int64_t e, double v, double marker, double tolerance);

// One element of a block, named, and the other words its value may have come from.
struct Described {
    Element element;
    std::int64_t partner = -1;              // element holding the other direction of the pair
    bool examined = false;                  // the direction that the routines examine first
    std::vector<std::int64_t> permutations; // the other words of a triple
};

// Component IDs and, for each kind, the components in order (molecules, cations, anions).
struct Names {
    std::vector<std::string> ids;
    std::vector<std::int64_t> molecules, cations, anions;
};

// Counts (S aside) and names of components with these IDs and charges.
void classify(const std::vector<std::string>& ids, const std::vector<double>& charges,
              Counts& counts, Names& names);

// nullopt when the element cannot be named (it lies past the layout for N and S).
std::optional<Described> describe(const BlockInfo& b, std::int64_t e, const Counts& c,
                                  const Names& names);

// Packed-block positions of a named pair, within one data set's part (numbers count from 1).
std::int64_t packed_molecule_first(const Counts& c, std::int64_t m, std::int64_t cat,
                                   std::int64_t an); // m-(c a), region 2
std::int64_t packed_molecule_second(const Counts& c, std::int64_t m, std::int64_t cat,
                                    std::int64_t an); // (c a)-m, region 1
std::int64_t packed_common_anion(const Counts& c, std::int64_t an, std::int64_t row,
                                 std::int64_t col); // (c_row a)-(c_col a), region 3
std::int64_t packed_common_cation(const Counts& c, std::int64_t cat, std::int64_t row,
                                  std::int64_t col); // (c a_row)-(c a_col), region 4

} // namespace tobrix::engine
