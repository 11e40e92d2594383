// The scope around every exported routine: inside it nothing traps and rounding is to nearest;
// after it the caller's rounding, trap masks and raised flags are exactly as they were.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <limits>

#include "exports/fp_scope.h"

namespace {

struct Env {
    std::fenv_t env;
    bool operator==(const Env& o) const { return std::memcmp(&env, &o.env, sizeof env) == 0; }
};

Env current() {
    Env e;
    std::fegetenv(&e.env);
    return e;
}

// Work that raises invalid, divide-by-zero and inexact, and whose result shows the rounding.
double raise_all_and_divide() {
    volatile double nan = std::numeric_limits<double>::quiet_NaN(), zero = 0.0, one = 1.0;
    volatile bool ordered = nan < one; // an ordered comparison with NaN raises invalid
    volatile double inf = one / zero;
    (void)ordered;
    (void)inf;
    return one / 3.0;
}

TEST(FpScope, MasksTrapsRoundsToNearestAndRestoresTheCallersEnvironment) {
    const double nearest = raise_all_and_divide();
    std::feclearexcept(FE_ALL_EXCEPT);
    for (int rounding : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO, FE_TONEAREST}) {
        std::fesetround(rounding);
        feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
        std::feraiseexcept(FE_UNDERFLOW);
        const Env before = current();
        double inside;
        {
            const tobrix::exports::FpScope scope;
            inside = raise_all_and_divide();
        }
        const Env after = current();
        fedisableexcept(FE_ALL_EXCEPT);
        EXPECT_EQ(inside, nearest) << "rounding " << rounding;
        EXPECT_TRUE(before == after) << "rounding " << rounding;
        EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), FE_UNDERFLOW);
        std::fesetenv(FE_DFL_ENV);
    }
}

} // namespace
