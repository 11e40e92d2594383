// The offset-table slots of the host's parameter blocks that the routines use, by what each block
// holds. Every routine names its blocks through these, so that a slot number is written once.
#pragma once

#include <array>
#include <cstdint>

namespace tobrix::host::slot {

// One real per component: the charge (0 a molecule, below 0 an anion, else a cation).
inline constexpr std::int64_t charge = 13;

// Each kind's index block: a component's number among the members of its kind.
inline constexpr std::int64_t anion_index = 180;
inline constexpr std::int64_t cation_index = 181;
inline constexpr std::int64_t molecule_index = 182;

// Electrolyte NRTL pair parameters.
inline constexpr std::int64_t gmelcm = 178;      // N x N component pairs
inline constexpr std::int64_t gmelcn = 179;      // packed pair block
inline constexpr std::int64_t binary_nrtl = 480; // eight-real record per ordered pair
inline constexpr std::int64_t gmencn = 1459;     // packed pair block
// Per-component values: the 0.1 substitution applies only where one lies below the marker.
inline constexpr std::int64_t substitution_values = 360;

// Model 05 set-up: the sections handed to the sibling besides the charge block.
inline constexpr std::int64_t model05_three_word = 28;
inline constexpr std::int64_t model05_one_word = 1451;

// GM18: five-coefficient pair blocks in the order they are completed, then the triple blocks.
inline constexpr std::array<std::int64_t, 6> gm18_pairs{188, 189, 190, 191, 194, 192};
inline constexpr std::array<std::int64_t, 5> gm18_triples{193, 778, 779, 780, 781};

// GM18A: five-coefficient pair blocks in the order they are completed, and the estimate's
// per-component inputs a and b.
inline constexpr std::array<std::int64_t, 5> gm18a_pairs{166, 167, 168, 169, 171};
inline constexpr std::int64_t gm18a_estimate_a = 165;
inline constexpr std::int64_t gm18a_estimate_b = 170;

// GMSA81.
inline constexpr std::int64_t gmsa81_pair_p = 204;
inline constexpr std::int64_t gmsa81_five_coefficient = 205;
inline constexpr std::int64_t gmsa81_component_c = 206;
inline constexpr std::int64_t gmsa81_pair_q = 207;
inline constexpr std::int64_t gmsa81_component_a = 212;
inline constexpr std::int64_t gmsa81_component_b = 213;
inline constexpr std::int64_t gmsa81_source_b = 364; // doubled into a missing slot-213 word

// VAQ003.
inline constexpr std::int64_t vaq003_defaults = 438;
inline constexpr std::int64_t vaq003_target = 448;

} // namespace tobrix::host::slot
