// The components by kind, as the electrolyte NRTL routines see them.
//
// A component's kind comes from its charge: exactly 0 a molecule, below 0 an anion, any other
// value (NaN included) a cation. Each kind's index block (slot 182 molecules, 181 cations, 180
// anions) gives a component its number among the members of its kind, counting from 1, as a real
// that is turned into an integer by adding 0.01 and truncating toward zero.
#pragma once

#include <array>
#include <cstdint>

#include "common/wrapping.h"
#include "enrtl/store2.h"
#include "host/host.h"
#include "host/slots.h"

namespace tobrix::enrtl {

enum class Kind : std::uint8_t { molecule = 0, cation = 1, anion = 2 };
inline constexpr int kKinds = 3;

inline Kind kind_of(double charge) noexcept {
    if (charge == 0.0) return Kind::molecule;
    return charge < 0.0 ? Kind::anion : Kind::cation;
}

inline constexpr std::int64_t index_slot(Kind k) noexcept {
    constexpr std::int64_t slots[kKinds] = {host::slot::molecule_index, host::slot::cation_index,
                                            host::slot::anion_index};
    return slots[static_cast<int>(k)];
}

// NM, NC, NA.
struct SpeciesCounts {
    std::array<std::int64_t, kKinds> of{};
    std::int64_t operator[](Kind k) const noexcept { return of[static_cast<int>(k)]; }
};

// Counts the kinds of components 0..n-1 (all 0 when n <= 0).
SpeciesCounts count_species(host::Block charge, std::int64_t n) noexcept;

// Writes NM, NC, NA, R1 = R2 = NM*NC*NA and R3 = NC*(NC-1)*NA into the six size cells.
void write_size_cells(const SpeciesCounts& counts) noexcept;

// The six size cells as they stand.
PackedSizes read_size_cells() noexcept;

// Elements of one data set's part of a packed pair block: NC*NA*(2*NM + NC + NA - 2).
constexpr std::int64_t packed_length(const PackedSizes& z) noexcept {
    const std::int64_t ions = wrap::add(z.nc, z.na);
    return wrap::mul(wrap::mul(z.nc, z.na), wrap::sub(wrap::add(wrap::mul(2, z.nm), ions), 2));
}

// The number that index-block real r gives a member of a kind with `count` members, or 0 when it
// is not one of 1..count (NaN, infinities and huge values included). The real becomes an integer
// only once it is known to be in range.
inline std::int64_t member_number(double r, std::int64_t count) noexcept {
    const double u = r + 0.01;
    if (!(u >= 1.0 && u < 0x1p62)) return 0;
    const auto number = static_cast<std::int64_t>(u);
    return number <= count ? number : 0;
}

} // namespace tobrix::enrtl
