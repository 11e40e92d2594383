// Helpers shared by the tests of the model routines.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <vector>

#include "tobrix_emu/emulator.h"

namespace tobrix::test {

namespace emu = tobrix::emu;
using Words = std::vector<emu::Word>;

inline constexpr double M = emu::kDefaultMarker;
// A quiet NaN with a payload, to see that it travels bit for bit.
inline constexpr emu::Word kNanWord = 0x7FF8'0000'0BAD'F00D;

constexpr emu::Word w(double v) {
    return std::bit_cast<emu::Word>(v);
}
inline double nan_value() {
    return std::bit_cast<double>(kNanWord);
}

// Runs routine(&s) and checks that no guard word was hit and that nothing changed outside the
// blocks of the given slots and the listed host areas.
template <class Routine>
void run_within(Routine routine, std::int64_t s, std::initializer_list<std::int64_t> slots,
                std::initializer_list<std::string_view> areas = {}) {
    const emu::Snapshot before = emu::snapshot();
    const std::int64_t copy = s;
    routine(&s);
    EXPECT_EQ(s, copy) << "S was written";
    EXPECT_TRUE(emu::damaged_guards().empty()) << "a guard word was overwritten";
    EXPECT_TRUE(emu::changes_outside(before, emu::snapshot(), slots, areas).empty())
        << "a word outside the routine's blocks changed";
}

// Runs routine(&s) and checks that no host word changed at all.
template <class Routine> void run_unchanged(Routine routine, std::int64_t s) {
    const emu::Snapshot before = emu::snapshot();
    routine(&s);
    EXPECT_TRUE(emu::diff(before, emu::snapshot()).empty()) << "S = " << s;
}

inline constexpr std::int64_t kMostNegative = std::numeric_limits<std::int64_t>::min();

} // namespace tobrix::test
