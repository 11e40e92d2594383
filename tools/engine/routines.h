// The model routines a case may run, the parameter blocks each one works on, and the warnings
// each one can issue. The charge, component-ID and index blocks are always laid out; they come
// from the components.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace tobrix::engine {

// The warnings of an electrolyte routine, by message number 1 to 8: odd numbers report a value
// below 0, even numbers a pair whose two directions disagree. Messages 1 and 2 are about a pair
// of components, 3 and 4 a molecule and an electrolyte, 5 and 6 two cations with a common anion,
// 7 and 8 two anions with a common cation.
struct WarningSites {
    std::int64_t component_slot;   // the block of messages 1 and 2
    std::int64_t electrolyte_slot; // the block of messages 3 to 8
    std::array<int, 8> templates;  // the template, T1 to T14, of each message
    std::array<int, 8> classes;    // the message class of each message
};

struct RoutineInfo {
    std::string_view name; // the exported symbol
    std::string_view what; // one line for --help and the documents
    std::span<const std::int64_t> slots;
    const WarningSites* warnings = nullptr; // nullptr: the routine issues none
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

inline constexpr WarningSites kGm081Warnings{
    178, 179, {6, 5, 4, 3, 2, 1, 2, 1}, {2, 2, 2, 2, 2, 2, 2, 2}};
inline constexpr WarningSites kGm081eWarnings{
    480, 179, {8, 7, 4, 3, 2, 1, 2, 1}, {2, 2, 2, 2, 2, 2, 2, 2}};
inline constexpr WarningSites kGm051eWarnings{
    480, 1459, {14, 13, 12, 11, 10, 9, 10, 9}, {2, 3, 2, 3, 2, 3, 2, 3}};
} // namespace detail

inline constexpr std::array<RoutineInfo, 9> kRoutines = {{
    {"TOBRIX_GM081", "electrolyte NRTL: GMELCM and GMELCN pairs made symmetric, with warnings",
     detail::kGm081, &detail::kGm081Warnings},
    {"TOBRIX_GM081E",
     "electrolyte NRTL: NRTL(3) and GMELCN pairs made symmetric, with warnings and the 0.1 "
     "substitution",
     detail::kGm081e, &detail::kGm081eWarnings},
    {"TOBRIX_GM051E", "electrolyte NRTL: NRTL(3) and GMENCN pairs made symmetric, with warnings",
     detail::kGm051e, &detail::kGm051eWarnings},
    {"TOBRIX_GM05RK", "model 05 set-up, mode 0: hands each data set to the sibling routine",
     detail::kGm05},
    {"TOBRIX_GM05SR", "model 05 set-up, mode 2: hands each data set to the sibling routine",
     detail::kGm05},
    {"TOBRIX_GM18", "pair blocks made symmetric and filled, triples completed", detail::kGm18},
    {"TOBRIX_GM18A", "pair blocks made symmetric and filled, ion pairs estimated", detail::kGm18a},
    {"TOBRIX_GMSA81", "per-component defaults, pair matrices made symmetric, three constants",
     detail::kGmsa81},
    {"TOBRIX_VAQ003", "per-component defaults for missing values", detail::kVaq003},
}};

// "GM081" or "TOBRIX_GM081"; nullptr for any other name.
inline const RoutineInfo* find_routine(std::string_view name) {
    for (const RoutineInfo& r : kRoutines)
        if (r.name == name || r.name.substr(7) == name) return &r;
    return nullptr;
}

} // namespace tobrix::engine
