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

// One coefficient c of the pair (0, 1) in a five-coefficient pair block of N = 2 components and
// one data set: X(0, 1, c) is element 10 + c, X(1, 0, c) element 5 + c.
struct PairCase {
    const char* what;
    std::int64_t slot;
    std::int64_t c;
    emu::Word ij, ji;   // before
    emu::Word filled;   // both words after, mode 0
    emu::Word mirrored; // both words after, mode 100
};

// Writes the case's two words into its block and returns the whole block expected after a call.
inline Words lay_out_pair_case(const PairCase& t, std::int64_t mode) {
    emu::set_word(t.slot, 10 + t.c, t.ij);
    emu::set_word(t.slot, 5 + t.c, t.ji);
    Words expected(20, 0);
    expected[10 + t.c] = expected[5 + t.c] = mode == 100 ? t.mirrored : t.filled;
    return expected;
}

inline constexpr std::int64_t kMostNegative = std::numeric_limits<std::int64_t>::min();

} // namespace tobrix::test
