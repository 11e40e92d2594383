// Integer arithmetic on 8-byte two's complement that wraps on overflow. Positions and counts come
// from host words that nothing validates, so every sum and product of them goes through these:
// any argument values give a defined result.
#pragma once

#include <cstdint>

namespace tobrix::wrap {

constexpr std::int64_t add(std::int64_t a, std::int64_t b) noexcept {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
constexpr std::int64_t sub(std::int64_t a, std::int64_t b) noexcept {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
constexpr std::int64_t mul(std::int64_t a, std::int64_t b) noexcept {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

} // namespace tobrix::wrap
