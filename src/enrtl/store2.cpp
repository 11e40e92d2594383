/*
 * Maps a mode and its indices to a packed position, dereferencing just the arguments that the
 * mode's formula needs before packed_position does the arithmetic.
 */
#include "enrtl/store2.h"

namespace tobrix::enrtl {

void store2(const std::int64_t* mode, const std::int64_t* i, const std::int64_t* j,
            const std::int64_t* k, std::int64_t* result, const std::int64_t* nm,
            const std::int64_t* nc, const std::int64_t* na, const std::int64_t* r1,
            const std::int64_t* r2, const std::int64_t* r3) noexcept {
    const std::int64_t m = *mode;
    PackedSizes z{};
    // Stays 0 for the default layout, whose formula takes no third index.
    std::int64_t third = 0;
    switch (m) {
    case 1:
        z.na = *na, z.r1 = *r1, z.r2 = *r2, z.r3 = *r3, third = *k;
        break;
    case 2:
        z.nc = *nc, z.r1 = *r1, z.r2 = *r2, third = *k;
        break;
    case 3:
        z.nc = *nc, z.na = *na, z.r2 = *r2, third = *k;
        break;
    case 4:
        // No region size is loaded because this region starts at position 0.
        z.nc = *nc, z.na = *na, third = *k;
        break;
    default:
        z.nm = *nm;
        break;
    }
    *result = packed_position(m, *i, *j, third, z);
}

} // namespace tobrix::enrtl
