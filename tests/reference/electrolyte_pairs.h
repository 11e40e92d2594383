// The part that the three electrolyte NRTL routines have in common: counting the species into
// the size cells, the kept-value rule, and the four phases of one data set. What differs between
// the routines comes in a Variant.
#pragma once

#include <cstdint>

#include "host_words.h"
#include "warnings.h"

namespace tobrix::reference {

struct Variant {
    // Phase 1: X of components (i, j), data set s, at element
    // stride * (s*N*N + j*N + i) + field of the block in `pair_slot`; Y with i and j exchanged.
    std::int64_t pair_slot, stride, field;
    std::int64_t packed_slot;
    Site sites[8];  // messages 1 to 8
    bool one_tenth; // GM081E's 0.1 substitution in phases 1 and 2
};

// Every step of the routine: counting, size cells, S, the data sets.
void prepare_electrolyte_pairs(const Variant& v, const std::int64_t* s);

} // namespace tobrix::reference
