#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "implementations.h"
#include "tobrix_emu/emulator.h"

namespace emu = tobrix::emu;
using tobrix::test::EachImplementation;

namespace {

using Words = std::vector<emu::Word>;

emu::Word w(double v) {
    return std::bit_cast<emu::Word>(v);
}

class Vaq003 : public EachImplementation {
  protected:
    void SetUp() override { emu::reset(); }

    // N components with defaults, and a target block of 2N*S words.
    void host(std::int64_t n, const Words& defaults, const Words& target) {
        emu::set_component_count(n);
        emu::layout(438, static_cast<std::int64_t>(defaults.size()));
        emu::layout(448, static_cast<std::int64_t>(target.size()));
        for (std::size_t e = 0; e < defaults.size(); ++e) emu::set_word(438, e, defaults[e]);
        for (std::size_t e = 0; e < target.size(); ++e) emu::set_word(448, e, target[e]);
    }

    // Runs the routine and checks that nothing but the target block changed.
    void run(std::int64_t s) {
        const emu::Snapshot before = emu::snapshot();
        impl().vaq003(&s);
        EXPECT_TRUE(emu::damaged_guards().empty());
        EXPECT_TRUE(emu::changes_outside(before, emu::snapshot(), {448}).empty());
    }
};

TEST_P(Vaq003, NothingToDo) {
    const double m = emu::marker();
    const Words target = {w(m), w(m), w(m), w(m)};
    for (std::int64_t s :
         {std::int64_t{0}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::min()}) {
        host(2, {w(1.0), w(2.0)}, target);
        run(s);
        EXPECT_EQ(emu::words(448), target) << "S = " << s;
    }
    host(0, {w(1.0)}, target);
    run(3);
    EXPECT_EQ(emu::words(448), target);
}

// Only p = 0 words are examined; data sets follow one another at 2N words.
TEST_P(Vaq003, FillsMissingWordsOfEveryDataSet) {
    const double m = emu::marker();
    host(1, {w(7.5)}, {w(m), w(m), w(1.0), w(m), w(-m), w(0.0)});
    run(3);
    EXPECT_EQ(emu::words(448), (Words{w(7.5), w(m), w(1.0), w(m), w(7.5), w(0.0)}));

    // N = 3, S = 2: component 2 of data set 1 takes its default from element 2.
    host(3, {w(1.0), w(2.0), w(3.0)},
         {w(m), 0, w(0.5), 0, w(m), 0, w(0.25), 0, w(-0.0), 0, w(m), 0});
    run(2);
    EXPECT_EQ(emu::words(448),
              (Words{w(1.0), 0, w(0.5), 0, w(3.0), 0, w(0.25), 0, w(-0.0), 0, w(3.0), 0}));
}

// The missing test is exact equality of the magnitude: NaN and the next double above M stay.
TEST_P(Vaq003, OnlyExactlyPlusOrMinusMarkerIsMissing) {
    const double m = emu::marker();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Words target = {w(nan),
                          0,
                          w(std::nextafter(m, INFINITY)),
                          0,
                          w(std::nextafter(m, 0.0)),
                          0,
                          w(std::numeric_limits<double>::infinity()),
                          0};
    host(4, {w(1.0), w(2.0), w(3.0), w(4.0)}, target);
    run(1);
    EXPECT_EQ(emu::words(448), target);
}

// Defaults arrive bit for bit: -0.0, a NaN payload, and a default that is itself the marker.
TEST_P(Vaq003, DefaultsAreCopiedAsWords) {
    const double m = emu::marker();
    const emu::Word payload_nan = 0x7FF8'0000'DEAD'BEEF;
    host(3, {w(-0.0), payload_nan, w(m)}, {w(m), 0, w(-m), 0, w(m), 0});
    run(1);
    EXPECT_EQ(emu::words(448), (Words{w(-0.0), 0, payload_nan, 0, w(m), 0}));
    run(1); // a second call changes nothing
    EXPECT_EQ(emu::words(448), (Words{w(-0.0), 0, payload_nan, 0, w(m), 0}));
}

TOBRIX_FOR_EACH_IMPLEMENTATION(Vaq003);

} // namespace
