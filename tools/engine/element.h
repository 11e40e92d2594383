// How the engine names a parameter value and the store element it lives in. See result.h for the
// conventions (numbers from 1, nullopt for the marker, sides of one ID or [cation, anion]).
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tobrix::engine {

// A parameter value as a reader sees it: nullopt is the case's missing-value marker.
using Value = std::optional<double>;
// The same value to the bit (the marker equals only the marker; NaNs by their bits).
inline bool same_value(const Value& a, const Value& b) {
    if (!a || !b) return !a && !b;
    return std::bit_cast<std::uint64_t>(*a) == std::bit_cast<std::uint64_t>(*b);
}
// One component ID, or an electrolyte {cation, anion}.
using Side = std::vector<std::string>;

// One element of a parameter block, named. `sides` is empty where the element cannot be named
// (a word past the layout, a block the engine does not know).
struct Element {
    std::int64_t slot;  // offset-table slot of the block
    std::int64_t index; // element within the block, from 0
    std::string block;  // the block's name: "GMELCN", "NRTL", "VAQ003_TARGET", ...
    std::optional<std::int64_t> data_set;
    std::vector<Side> sides;        // 1 per-component, 2 a pair (in store order), 3 a triple
    std::optional<int> coefficient; // 1 to 5, in blocks of five coefficients per entry
    std::optional<int> word;        // 1 to 3 (or 2), in blocks of several words per component
    std::optional<int> field;       // 1 to 8, the NRTL record field: NRTL(3) is field 3
};

} // namespace tobrix::engine
