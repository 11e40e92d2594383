// Positions in the packed electrolyte pair block.
//
// One data set's part holds four regions: two molecule-electrolyte regions of NM*NC*NA elements
// (mode 4, then mode 3), the common-anion region NA*NC*(NC-1) (mode 2) and the common-cation
// region NC*NA*(NA-1) (mode 1). Mode 5, and every mode outside 1..4, addresses the separate
// molecule-pair layout of NM*(NM-1) elements. Indices count from 1; the result counts from 0.
//
// The arithmetic is 8-byte two's complement and wraps on overflow, so every argument value gives
// a defined result. Nothing is validated: keeping the indices in range is the caller's duty.
#pragma once

#include <cstdint>

#include "common/wrapping.h"

namespace tobrix::enrtl {

// Sizes as held in the size cells: NM, NC, NA, R1, R2, R3.
struct PackedSizes {
    std::int64_t nm, nc, na, r1, r2, r3;
};

// Ordered pairs of distinct members of a kind with n members (0 when n <= 0).
constexpr std::int64_t ordered_pairs(std::int64_t n) noexcept {
    return n >= 1 ? wrap::mul(n, wrap::sub(n, 1)) : 0;
}

// Row k, column i of a sub-block with rows of n - 1 elements, the diagonal left out.
constexpr std::int64_t off_diagonal(std::int64_t k, std::int64_t i, std::int64_t n) noexcept {
    return wrap::sub(wrap::add(wrap::mul(wrap::sub(k, 1), wrap::sub(n, 1)), wrap::sub(i, 1)),
                     i >= k ? 1 : 0);
}

// Mode 1: common-cation region; i = second anion, j = common cation, k = first anion.
constexpr std::int64_t common_cation_position(std::int64_t i, std::int64_t j, std::int64_t k,
                                              std::int64_t na, std::int64_t r1, std::int64_t r2,
                                              std::int64_t r3) noexcept {
    return wrap::add(
        wrap::add(wrap::add(r1, r2), r3),
        wrap::add(wrap::mul(wrap::sub(j, 1), ordered_pairs(na)), off_diagonal(k, i, na)));
}

// Mode 2: common-anion region; i = second cation, j = common anion, k = first cation.
constexpr std::int64_t common_anion_position(std::int64_t i, std::int64_t j, std::int64_t k,
                                             std::int64_t nc, std::int64_t r1,
                                             std::int64_t r2) noexcept {
    return wrap::add(wrap::add(r1, r2), wrap::add(wrap::mul(wrap::sub(j, 1), ordered_pairs(nc)),
                                                  off_diagonal(k, i, nc)));
}

// Molecule m, cation c, anion a within a molecule-electrolyte region.
constexpr std::int64_t triple_offset(std::int64_t m, std::int64_t c, std::int64_t a,
                                     std::int64_t nc, std::int64_t na) noexcept {
    return wrap::add(wrap::mul(wrap::add(wrap::mul(wrap::sub(m, 1), nc), wrap::sub(c, 1)), na),
                     wrap::sub(a, 1));
}

// Mode 5: row i, column j of the molecule-pair layout.
constexpr std::int64_t molecule_pair_position(std::int64_t i, std::int64_t j,
                                              std::int64_t nm) noexcept {
    return wrap::sub(wrap::add(wrap::mul(wrap::sub(i, 1), wrap::sub(nm, 1)), wrap::sub(j, 1)),
                     j > i ? 1 : 0);
}

constexpr std::int64_t packed_position(std::int64_t mode, std::int64_t i, std::int64_t j,
                                       std::int64_t k, const PackedSizes& z) noexcept {
    switch (mode) {
    case 1:
        return common_cation_position(i, j, k, z.na, z.r1, z.r2, z.r3);
    case 2:
        return common_anion_position(i, j, k, z.nc, z.r1, z.r2);
    case 3:
        return wrap::add(z.r2, triple_offset(k, j, i, z.nc, z.na));
    case 4:
        return triple_offset(k, i, j, z.nc, z.na);
    default:
        return molecule_pair_position(i, j, z.nm);
    }
}

// The exported form: every argument by reference, and only the arguments that the mode uses are
// read, so a host may leave the others unset.
void store2(const std::int64_t* mode, const std::int64_t* i, const std::int64_t* j,
            const std::int64_t* k, std::int64_t* result, const std::int64_t* nm,
            const std::int64_t* nc, const std::int64_t* na, const std::int64_t* r1,
            const std::int64_t* r2, const std::int64_t* r3) noexcept;

} // namespace tobrix::enrtl
