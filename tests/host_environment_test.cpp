// The routines in a host's floating-point environment and locale.
//
// Some hosts run with floating-point traps unmasked, any rounding mode, flags already raised, or
// subnormals flushed to zero. Every routine must run on NaN, infinite, overflowing and subnormal
// values without a trap, give the same results whatever the caller's environment, and hand the
// environment back exactly as it found it: control word, status flags and MXCSR. And a host may
// have set a locale whose decimal separator is a comma: the warnings must not change.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <clocale>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tobrix/tobrix.h"
#include "tobrix_emu/emulator.h"

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace emu = tobrix::emu;

namespace {

using Routine = void (*)(const std::int64_t*);

struct NamedRoutine {
    const char* name;
    Routine routine;
};

const NamedRoutine kWarningRoutines[] = {
    {"GM081", TOBRIX_GM081}, {"GM081E", TOBRIX_GM081E}, {"GM051E", TOBRIX_GM051E}};

const NamedRoutine kRoutines[] = {
    {"GM081", TOBRIX_GM081},   {"GM081E", TOBRIX_GM081E}, {"GM051E", TOBRIX_GM051E},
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
    double index; // the index-block real of component 0; the others hold their right numbers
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
    // Subnormals beside zeros: a caller that flushes them to zero must not change what counts as
    // zero or as given.
    {"subnormals and zeros",
     {kDenorm, 0.0, -kDenorm, -0.0, 0.0, 1e-310, 0.2},
     {kDenorm, -1.0, 0.0, 1.0},
     2.0,
     1e-6},
};

void hostile_host(const HostileCase& c) {
    emu::reset();
    emu::set_message_buffer("");
    emu::set_components(
        {{"A", c.charges[0]}, {"B", c.charges[1]}, {"C", c.charges[2]}, {"D", c.charges[3]}});
    for (std::int64_t slot : {180, 181, 182}) emu::set_real(slot, 0, c.index);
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
// rounding mode and harmless flags already raised; traps off with every flag raised; and
// subnormals flushed to zero, as a host built for fast arithmetic runs.
struct Environment {
    const char* what;
    int traps, round, raised;
    unsigned flush; // MXCSR bits: flush-to-zero 0x8000, denormals-are-zero 0x0040
};

const Environment kEnvironments[] = {
    {"trapping, rounding down", FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW, FE_DOWNWARD,
     FE_INEXACT | FE_UNDERFLOW, 0},
    {"trapping, rounding toward zero", FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW, FE_TOWARDZERO, 0,
     0},
    {"not trapping, rounding up, all flags raised", 0, FE_UPWARD, FE_ALL_EXCEPT, 0},
#if defined(__x86_64__)
    {"trapping, subnormals flushed to zero", FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW, FE_TONEAREST,
     0, 0x8040},
#endif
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
#if defined(__x86_64__)
        _mm_setcsr(_mm_getcsr() | e.flush);
#endif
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
                // The caller's rounding mode and flushing never reach the results.
                const emu::Snapshot done = emu::snapshot();
                if (reference.empty())
                    reference = done.store;
                else
                    EXPECT_TRUE(done.store == reference)
                        << "results depend on the caller's environment";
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

// Values whose renderings have a decimal point in every form: fixed-point with 3 to 0 decimals,
// exponent form with two and three exponent digits, F10.4 and its asterisks.
const double kRendered[] = {-0.1,      -1234.5, -0.00012, 0.45,  -99.96, -1e-120, -0.0,
                            -123456.0, -12.345, -0.7,     -5.55, -999.4, 0.3,     0.2};

std::vector<std::string> warnings_of(Routine routine) {
    emu::reset();
    emu::set_components(
        {{"H2O", 0.0}, {"MEOH", 0.0}, {"NA+", 1.0}, {"K+", 1.0}, {"CL-", -1.0}, {"BR-", -1.0}});
    std::size_t next = 0;
    for (std::int64_t slot : {178, 179, 480, 1459}) {
        emu::layout(slot, 8 * 36);
        for (std::int64_t e = 0; e < 8 * 36; ++e)
            emu::set_real(slot, e, kRendered[next++ % std::size(kRendered)]);
    }
    const std::int64_t s = 1;
    routine(&s);
    return emu::printed_lines();
}

TEST_F(HostEnvironment, WarningsIgnoreTheLocale) {
    std::setlocale(LC_ALL, "C");
    std::vector<std::vector<std::string>> plain;
    for (const NamedRoutine& r : kWarningRoutines) {
        plain.push_back(warnings_of(r.routine));
        ASSERT_GE(plain.back().size(), 30u) << r.name << ": too few warnings to tell";
    }
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale here (scripts/dev generates it when it may)";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    for (std::size_t k = 0; k < std::size(kWarningRoutines); ++k)
        EXPECT_EQ(warnings_of(kWarningRoutines[k].routine), plain[k]) << kWarningRoutines[k].name;
    std::setlocale(LC_ALL, "C");
}

} // namespace
