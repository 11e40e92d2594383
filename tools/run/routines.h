// The model routines a case may run and the parameter blocks each one works on. The charge,
// component-ID and index blocks are always laid out; they come from the components.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace tobrix::run {

struct RoutineInfo {
    std::string_view name; // the exported symbol
    std::span<const std::int64_t> slots;
};

namespace detail {
inline constexpr std::int64_t kGm081[] = {178, 179};
inline constexpr std::int64_t kGm081e[] = {179, 360, 480};
inline constexpr std::int64_t kGm051e[] = {480, 1459};
inline constexpr std::int64_t kGm05[] = {28, 1451};
inline constexpr std::int64_t kGm18[] = {188, 189, 190, 191, 192, 193, 194, 778, 779, 780, 781};
inline constexpr std::int64_t kGm18a[] = {165, 166, 167, 168, 169, 170, 171};
inline constexpr std::int64_t kGmsa81[] = {204, 205, 206, 207, 212, 213, 364};
inline constexpr std::int64_t kVaq003[] = {438, 448};
} // namespace detail

inline constexpr std::array<RoutineInfo, 9> kRoutines = {{
    {"TOBRIX_GM081", detail::kGm081},
    {"TOBRIX_GM081E", detail::kGm081e},
    {"TOBRIX_GM051E", detail::kGm051e},
    {"TOBRIX_GM05RK", detail::kGm05},
    {"TOBRIX_GM05SR", detail::kGm05},
    {"TOBRIX_GM18", detail::kGm18},
    {"TOBRIX_GM18A", detail::kGm18a},
    {"TOBRIX_GMSA81", detail::kGmsa81},
    {"TOBRIX_VAQ003", detail::kVaq003},
}};

// "GM081" or "TOBRIX_GM081"; nullptr for any other name.
inline const RoutineInfo* find_routine(std::string_view name) {
    for (const RoutineInfo& r : kRoutines)
        if (r.name == name || r.name.substr(7) == name) return &r;
    return nullptr;
}

} // namespace tobrix::run
