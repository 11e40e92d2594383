// Loops over tiles of index ranges 0..n-1, for the routines that visit pairs or triples in a
// cache-friendly order.
#pragma once

#include <cstdint>

namespace tobrix::models {

// End of the tile that starts at t (0 <= t < n): t + size, or n for the last one. No sum can
// overflow, whatever n is.
constexpr std::int64_t tile_end(std::int64_t t, std::int64_t n, std::int64_t size) noexcept {
    return n - t > size ? t + size : n;
}

} // namespace tobrix::models
