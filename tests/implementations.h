// The two implementations of the ten routines that the table tests run against: the library as
// the host calls it, and the plain reference of tests/reference. A fixture that derives from
// EachImplementation runs each of its tests once per implementation.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

namespace tobrix::test {

using Routine = void (*)(const std::int64_t*) noexcept;
using Store2 = void (*)(const std::int64_t*, const std::int64_t*, const std::int64_t*,
                        const std::int64_t*, std::int64_t*, const std::int64_t*,
                        const std::int64_t*, const std::int64_t*, const std::int64_t*,
                        const std::int64_t*, const std::int64_t*) noexcept;

struct Implementation {
    const char* name;
    Routine gm081, gm081e, gm051e, gm05rk, gm05sr, gm18, gm18a, gmsa81, vaq003;
    Store2 store2;
};

extern const Implementation kLibrary;
extern const Implementation kReference;

// Test names and traces show the implementation by name.
inline void PrintTo(const Implementation* impl, std::ostream* os) {
    *os << impl->name;
}

// A routine chosen by name, to be called on either implementation: impl.*routine.
using RoutineOf = Routine Implementation::*;

class EachImplementation : public ::testing::TestWithParam<const Implementation*> {
  public:
    static const Implementation& impl() { return *GetParam(); }
};

} // namespace tobrix::test

// Runs the tests of `fixture` (derived from EachImplementation) against both implementations.
#define TOBRIX_FOR_EACH_IMPLEMENTATION(fixture)                                                    \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        , fixture, ::testing::Values(&::tobrix::test::kLibrary, &::tobrix::test::kReference),      \
        [](const ::testing::TestParamInfo<const ::tobrix::test::Implementation*>& info) {          \
            return std::string(info.param->name);                                                  \
        })
