// The routines in a host's floating-point environment and locale.
//
// Some hosts run with floating-point traps unmasked, any rounding mode and flags already raised.
// Every routine must run on NaN, infinite and overflowing values without a trap, give the same
// results whatever the caller's rounding mode, and hand the environment back exactly as it found
// it: control word, status flags and MXCSR.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tobrix/tobrix.h"
#include "tobrix_emu/emulator.h"

namespace emu = tobrix::emu;

namespace {

using Routine = void (*)(const std::int64_t*);

struct NamedRoutine {
    const char* name;
    Routine routine;
};

const NamedRoutine kRoutines[] = {
    {"VAQ003", TOBRIX_VAQ003}, {"GM18", TOBRIX_GM18},     {"GM18A", TOBRIX_GM18A},
    {"GMSA81", TOBRIX_GMSA81}, {"GM05RK", TOBRIX_GM05RK}, {"GM05SR", TOBRIX_GM05SR},
};

// Every slot that any routine reads or writes, and the size that covers N = 4, S = 2 for all.
const std::int64_t kSlots[] = {28,  165, 166, 167, 168, 169, 170, 171, 188,  189, 190,
                               191, 192, 193, 194, 204, 205, 206, 207, 212,  213, 360,
                               364, 438, 448, 480, 778, 779, 780, 781, 1451, 1459};
constexpr std::int64_t kN = 4, kS = 2, kWords = 8 * kN * kN * kS;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kDenorm = std::numeric_limits<double>::denorm_min();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kSNaN = std::numeric_limits<double>::signaling_NaN();

// Host states that make careless arithmetic trap: ordered comparisons with NaNs, infinities
// that subtract to NaN, products and sums that overflow, subnormals that underflow.
struct HostileCase {
    const char* what;
    std::vector<double> values; // cycled through every block
    double charges[kN];
    double index; // every index-block real
    double tolerance;
};

const HostileCase kCases[] = {
    {"NaNs", {kNaN, kSNaN, 0.3, emu::kDefaultMarker, -kNaN}, {1.0, -1.0, 0.0, kNaN}, kNaN, kNaN},
    {"infinities",
     {kInf, -kInf, emu::kDefaultMarker, 0.2, 0.0},
     {kInf, -kInf, 0.0, 1.0},
     kInf,
     kInf},
    {"overflow",
     {kMax, -kMax, emu::kDefaultMarker, 1e308, -0.0},
     {kMax, -kMax, 0.0, -1.0},
     1e300,
     1e-6},
    {"underflow",
     {kDenorm, -kDenorm, 1e-308, emu::kDefaultMarker, 0.3},
     {kDenorm, -1.0, 0.0, 1.0},
     1e19,
     kDenorm},
};

void hostile_host(const HostileCase& c) {
    emu::reset();
    emu::set_components(
        {{"A", c.charges[0]}, {"B", c.charges[1]}, {"C", c.charges[2]}, {"D", c.charges[3]}});
    for (std::int64_t slot : {180, 181, 182})
        for (std::int64_t x = 0; x < kN; ++x) emu::set_real(slot, x, c.index);
    emu::set_tolerance(c.tolerance);
    emu::set_designated(1);
    emu::set_switch(71, 1);
    std::size_t next = 0;
    for (std::int64_t slot : kSlots) {
        emu::layout(slot, kWords);
        for (std::int64_t e = 0; e < kWords; ++e)
            emu::set_real(slot, e, c.values[next++ % c.values.size()]);
    }
}

// The caller's environment as the routines must leave it.
struct FpState {
    int round, except_enabled, flags;
#if defined(__x86_64__)
    unsigned short control, status;
    unsigned int mxcsr;
#endif
    bool operator==(const FpState&) const = default;
};

FpState fp_state() {
    FpState s{};
    s.round = std::fegetround();
    s.except_enabled = fegetexcept();
    s.flags = std::fetestexcept(FE_ALL_EXCEPT);
#if defined(__x86_64__)
    std::fenv_t env;
    std::fegetenv(&env);
    s.control = env.__control_word;
    s.status = env.__status_word & 0x3f; // the x87 exception flags
    s.mxcsr = env.__mxcsr;
#endif
    return s;
}

std::string describe(const FpState& s) {
    std::string out = "round " + std::to_string(s.round) + ", traps " +
                      std::to_string(s.except_enabled) + ", flags " + std::to_string(s.flags);
#if defined(__x86_64__)
    out += ", x87 control " + std::to_string(s.control) + ", x87 status " +
           std::to_string(s.status) + ", MXCSR " + std::to_string(s.mxcsr);
#endif
    return out;
}

// The caller's environments: traps on for the exceptions a Fortran host traps, with another
// rounding mode and harmless flags already raised; and traps off with every flag raised.
struct Environment {
    const char* what;
    int traps, round, raised;
};

const Environment kEnvironments[] = {
    {"trapping, rounding down", FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW, FE_DOWNWARD,
     FE_INEXACT | FE_UNDERFLOW},
    {"trapping, rounding toward zero", FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW, FE_TOWARDZERO, 0},
    {"not trapping, rounding up, all flags raised", 0, FE_UPWARD, FE_ALL_EXCEPT},
};

sigjmp_buf trap_jump;

void on_trap(int) {
    siglongjmp(trap_jump, 1);
}

class HostEnvironment : public ::testing::Test {
  protected:
    void TearDown() override {
        std::fesetenv(FE_DFL_ENV);
        emu::reset();
    }

    // Runs routine(&s) in environment e. Returns false when it trapped; before and after hold
    // the environment the routine found and the one it left.
    static bool run_in(const Environment& e, Routine routine, std::int64_t s, FpState& before,
                       FpState& after) {
        std::fesetenv(FE_DFL_ENV);
        std::fesetround(e.round);
        std::feraiseexcept(e.raised);
        struct sigaction trap {
        }, old{};
        trap.sa_handler = on_trap;
        sigaction(SIGFPE, &trap, &old);
        feenableexcept(e.traps);
        before = fp_state();
        volatile bool trapped = false;
        if (sigsetjmp(trap_jump, 1) == 0)
            routine(&s);
        else
            trapped = true;
        after = fp_state();
        std::fesetenv(FE_DFL_ENV);
        sigaction(SIGFPE, &old, nullptr);
        return !trapped;
    }
};

TEST_F(HostEnvironment, NoTrapAndEnvironmentRestored) {
    for (const NamedRoutine& r : kRoutines)
        for (const HostileCase& c : kCases) {
            std::vector<emu::Word> reference;
            for (const Environment& e : kEnvironments) {
                SCOPED_TRACE(std::string(r.name) + ", " + c.what + ", " + e.what);
                hostile_host(c);
                FpState before{}, after{};
                ASSERT_TRUE(run_in(e, r.routine, kS, before, after)) << "trapped";
                EXPECT_EQ(before, after)
                    << "found " << describe(before) << "\nleft  " << describe(after);
                // The caller's rounding mode never reaches the results.
                const emu::Snapshot done = emu::snapshot();
                if (reference.empty())
                    reference = done.store;
                else
                    EXPECT_TRUE(done.store == reference) << "results depend on the rounding mode";
            }
        }
}

// STORE2 does integer arithmetic only; it too leaves the environment alone.
TEST_F(HostEnvironment, Store2LeavesEnvironmentAlone) {
    const auto store2 = [](const std::int64_t*) {
        const std::int64_t mode = 1, i = 2, j = 3, k = 1, nm = 2, nc = 2, na = 3, r1 = 12, r2 = 12,
                           r3 = 6;
        std::int64_t result = 0;
        TOBRIX_STORE2(&mode, &i, &j, &k, &result, &nm, &nc, &na, &r1, &r2, &r3);
    };
    for (const Environment& e : kEnvironments) {
        FpState before{}, after{};
        ASSERT_TRUE(run_in(e, store2, 0, before, after)) << e.what;
        EXPECT_EQ(before, after) << e.what;
    }
}

} // namespace
