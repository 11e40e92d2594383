// The shared core of the electrolyte NRTL pair-parameter routines.
//
// Every pair parameter is stored once per direction. For each data set the core walks four
// families of pairs, in this order:
//   1. all component pairs (i < j), in an N x N block of per-pair records;
//   2. molecule - (cation anion), in the packed pair block (regions 2 and 1);
//   3. two cations with a common anion (region 3);
//   4. two anions with a common cation (region 4).
// For each pair it reads the examined value X and its counterpart Y, settles one kept value
// against the family's default d and the host's tolerance t, writes it to both positions, and
// warns about a negative X and about two set values that disagree (not under mode word 100).
// Before anything else it counts the species and writes the six size cells, S or no S.
//
// What differs between the routines is the PairRoutine they pass: blocks, defaults, warning
// sites and the optional 0.1 substitution.
#pragma once

#include <cstdint>

#include "enrtl/warning.h"

namespace tobrix::enrtl {

// Phase 1 finds X of components (i, j), data set s, at element
// stride*(s*N*N + j*N + i) + field of the block in `slot`, and Y with i and j exchanged.
struct ComponentPairBlock {
    std::int64_t slot;
    std::int64_t stride;
    std::int64_t field;
};

// Turns a kept value of phases 1 and 2 into `value` when either debug switch is non-zero, the
// kept value equals one of `matches` exactly, and a per-component value of the `slot` block lies
// strictly below the missing-value marker: in phase 1 that of the partner of the designated
// component in the pair, in phase 2 that of the molecule.
struct DefaultSubstitution {
    std::int64_t switches[2];
    double matches[2];
    std::int64_t slot;
    double value;
};

struct PairRoutine {
    ComponentPairBlock component_pairs;
    double component_default;
    std::int64_t packed_slot;
    double packed_default;
    // Messages 1 to 8 in order: negativity then asymmetry, for phases 1 to 4.
    const Site* sites;
    const DefaultSubstitution* substitution; // null: no substitution
};

// s: the number of data sets S, read once and never written.
//
// Writes the size cells on every call, then returns when S <= 0. A component whose index-block
// number is not finite or lies outside 1..count of its kind takes part in no pair of phases 2 to
// 4, and a pair of two like ions with the same number is skipped: nothing is read, written or
// warned for them. Everything else in the store and the host's blocks stays as it was; the
// message buffer changes only in lines 1 to 3, and only when a warning passes the gate.
void reconcile_pairs(const PairRoutine& routine, const std::int64_t* s) noexcept;

} // namespace tobrix::enrtl
