// The layout of the catalogue's blocks in the store, from their shapes: how many words a block
// takes, the values it starts with when a case does not give it, when a word counts as not given,
// where an element lies given its sides, and which sides an element has (component IDs, data set,
// direction of a pair).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalogue.h"
#include "engine/element.h"

namespace tobrix::engine {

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

// Whether the routines that use block `b` read its word e (see Reach); `charges` per component.
bool word_is_read(const BlockInfo& b, std::int64_t e, const Counts& c,
                  const std::vector<double>& charges);

// Marks which word w (from 0) of its record an element is: its coefficient, word or field.
void set_part(Element& el, Part part, std::int64_t w);

// nullopt when the element cannot be named (it lies past the layout for N and S).
std::optional<Described> describe(const BlockInfo& b, std::int64_t e, const Counts& c,
                                  const Names& names);

// First word, within one data set's part, of the element of a per-component, pair or triple block
// keyed by these components (numbers from 0, in the order of the element's sides).
std::int64_t element_position(const BlockInfo& b, const Counts& c,
                              std::initializer_list<std::int64_t> members);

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
