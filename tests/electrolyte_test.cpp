// The electrolyte NRTL pair routines GM081, GM081E and GM051E, as the host sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "implementations.h"
#include "tobrix_emu/emulator.h"

namespace emu = tobrix::emu;
using tobrix::test::EachImplementation;
using tobrix::test::Implementation;

namespace {

using Words = std::vector<emu::Word>;
using Lines = std::vector<std::string>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

emu::Word w(double v) {
    return std::bit_cast<emu::Word>(v);
}

// What tells the three routines apart, as the host sees it.
struct Routine {
    const char* name;
    tobrix::test::RoutineOf call;
    std::int64_t pair_slot, stride, field; // phase 1: NRTL(3) or GMELCM values
    std::int64_t packed_slot;
    const char* ident;
    std::int64_t classes[8];
};

// clang-format off
const Routine kGm081{"GM081", &Implementation::gm081, 178, 1, 0, 179,
                     "GM08    1       ", {2, 2, 2, 2, 2, 2, 2, 2}};
const Routine kGm081e{"GM081E", &Implementation::gm081e, 480, 8, 2, 179,
                      "GM08    1       ", {2, 2, 2, 2, 2, 2, 2, 2}};
const Routine kGm051e{"GM051E", &Implementation::gm051e, 480, 8, 2, 1459,
                      "GM05    1E      ", {2, 3, 2, 3, 2, 3, 2, 3}};
// clang-format on
const Routine* const kRoutines[] = {&kGm081, &kGm081e, &kGm051e};

// Two molecules, two cations, two anions, kinds interleaved: NM = NC = NA = 2, L = 24.
const std::vector<emu::Component> kSystem = {{"H2O", 0.0},  {"NA+", 1.0}, {"CL-", -1.0},
                                             {"MEOH", 0.0}, {"K+", 1.0},  {"BR-", -1.0}};
constexpr std::int64_t kLength = 24;
constexpr std::int64_t kIndexSlot[6] = {182, 181, 180, 182, 181, 180}; // by kind

struct LongRun;

class Electrolyte : public EachImplementation {
  protected:
    void SetUp() override { emu::reset(); }

    // Lays out the components and both blocks of routine r for `sets` data sets: every phase-1
    // value at 0.3, every packed value at 0.2. The other seven words of each NRTL(3) record hold
    // distinct fillers and the diagonal records a negative NRTL(3), so a stray touch shows.
    void host(const Routine& r, const std::vector<emu::Component>& components, std::int64_t sets,
              std::int64_t packed_length) {
        emu::set_components(components);
        n_ = static_cast<std::int64_t>(components.size());
        emu::layout(r.pair_slot, r.stride * n_ * n_ * sets);
        for (std::int64_t e = 0; e < emu::block_words(r.pair_slot); ++e)
            emu::set_real(r.pair_slot, e, r.stride == 1 ? 0.3 : 1000.0 + e);
        for (std::int64_t s = 0; s < sets; ++s)
            for (std::int64_t p = 0; p < n_; ++p)
                for (std::int64_t q = 0; q < n_; ++q)
                    emu::set_real(r.pair_slot, pair(r, s, p, q),
                                  p == q && r.stride > 1 ? -7.0 : 0.3);
        emu::layout(r.packed_slot, packed_length * sets, w(0.2));
    }

    // Element of the phase-1 value of ordered pair (p, q), data set s.
    std::int64_t pair(const Routine& r, std::int64_t s, std::int64_t p, std::int64_t q) const {
        return r.stride * (s * n_ * n_ + q * n_ + p) + r.field;
    }
    void set_pair(const Routine& r, std::int64_t s, std::int64_t i, std::int64_t j, double x,
                  double y) {
        emu::set_real(r.pair_slot, pair(r, s, i, j), x);
        emu::set_real(r.pair_slot, pair(r, s, j, i), y);
    }

    // Runs r with S = s and checks what must hold after any call: S unchanged, no guard damaged,
    // nothing changed but the routine's two blocks, the six size cells and lines 1 to 3 of the
    // message buffer (and the tolerance, the mode word and the switches, when the test's gate
    // changes them).
    void run(const Routine& r, std::int64_t s, bool gate_changes_settings = false) {
        const std::int64_t given = s;
        const emu::Snapshot before = emu::snapshot();
        (impl().*r.call)(&s);
        const emu::Snapshot after = emu::snapshot();
        EXPECT_EQ(s, given);
        EXPECT_TRUE(emu::damaged_guards().empty()) << r.name;
        const std::vector<emu::Change> outside =
            gate_changes_settings
                ? emu::changes_outside(
                      before, after, {r.pair_slot, r.packed_slot},
                      {"WUXA_PPSCLR", "KEL_ERROUT", "KEL_RGLOB", "KEL_GLOBAL", "KEL_DBGOUT"})
                : emu::changes_outside(before, after, {r.pair_slot, r.packed_slot},
                                       {"WUXA_PPSCLR", "KEL_ERROUT"});
        EXPECT_TRUE(outside.empty()) << r.name;
        for (const emu::Change& c : emu::diff(before, after)) {
            if (c.area == "WUXA_PPSCLR") {
                EXPECT_TRUE(c.index >= 62 && c.index <= 67) << c.index;
            }
            if (c.area == "KEL_ERROUT") {
                EXPECT_LT(c.index, 240);
            }
        }
    }

    static std::vector<emu::Word> gate_numbers() {
        std::vector<emu::Word> out;
        for (const emu::GateCall& c : emu::gate_calls()) out.push_back(c.number);
        return out;
    }

    // X and Y of pair k of a run of the long-run system (laid out by host()), and the IDs its
    // warning names in order.
    struct RunPair {
        std::int64_t x, y;
        std::vector<std::string> ids;
    };
    RunPair long_run_pair(const Routine& r, const LongRun& run, std::int64_t k) const;

    // STORE2's position in a system of nm molecules, nc cations and na anions.
    static std::int64_t packed_position(std::int64_t mode, std::int64_t i, std::int64_t j,
                                        std::int64_t k, std::int64_t nm, std::int64_t nc,
                                        std::int64_t na) {
        const std::int64_t q = nm * nc * na, r3 = na * nc * (nc - 1);
        std::int64_t p = 0;
        impl().store2(&mode, &i, &j, &k, &p, &nm, &nc, &na, &q, &q, &r3);
        return p;
    }

    std::int64_t n_ = 0;
};

// --- The whole path on a small system ------------------------------------------------------

// Phase-1 and packed values for two data sets that take every branch of the kept-value rule and
// every warning site at least once. The host's tolerance is the emulator's 1e-6.
class Main : public Electrolyte {
  protected:
    // Lays out the main case for r and works out the blocks as they must end.
    void prepare(const Routine& r) {
        host(r, kSystem, 2, kLength);
        struct P {
            std::int64_t s, i, j;
            double x, y, kept;
        };
        const P pairs[] = {
            {0, 0, 1, 0.3, 0.7, 0.7},       // X at the default: Y wins
            {0, 0, 2, 0.5, 0.3, 0.5},       // Y at the default: X wins, no warning
            {0, 0, 3, -0.1, 0.45, -0.1},    // warnings 1 and 2
            {0, 1, 2, 0.5, 0.5000001, 0.5}, // set, within t of each other
            {0, 1, 3, 0.3000005, 0.6, 0.6}, // X within t of the default
            {0, 2, 3, 0.3, -0.2, -0.2},     // a negative Y is never warned about
            {0, 2, 4, kNaN, 0.8, 0.8},      // a NaN X is not set
            {0, 3, 4, 0.6, kNaN, 0.6},      // a NaN Y disagrees: warning 2
            {1, 0, 1, 0.9, 0.3, 0.9},       // the same pair, another data set
        };
        for (const P& p : pairs) set_pair(r, p.s, p.i, p.j, p.x, p.y);
        pairs_expected_ = emu::words(r.pair_slot);
        for (const P& p : pairs) {
            pairs_expected_[pair(r, p.s, p.i, p.j)] = w(p.kept);
            pairs_expected_[pair(r, p.s, p.j, p.i)] = w(p.kept);
        }

        struct E {
            std::int64_t x, y; // positions in the packed block
            double vx, vy, kept;
        };
        const E packed[] = {
            {8, 0, 0.25, 0.35, 0.25},      // H2O-(NA+ CL-): warning 4
            {15, 7, 0.2, -0.5, -0.5},      // MEOH-(K+ BR-): Y taken, never warned
            {16, 17, -0.05, 0.2, -0.05},   // (NA+ CL-)-(K+ CL-): warning 5
            {20, 21, 0.1, 0.15, 0.1},      // (NA+ CL-)-(NA+ BR-): warning 8
            {22, 23, 0.2000005, 0.4, 0.4}, // (K+ CL-)-(K+ BR-): X at the default
            {34, 26, 0.3, 0.2, 0.3},       // data set 2, H2O-(K+ CL-)
            {37, 29, -0.4, 0.2, -0.4},     // MEOH-(NA+ BR-): warning 3
            {42, 43, 0.6, 0.7, 0.6},       // (NA+ BR-)-(K+ BR-): warning 6
            {46, 47, -0.3, 0.5, -0.3},     // (K+ CL-)-(K+ BR-): warnings 7 and 8
        };
        for (const E& e : packed) {
            emu::set_real(r.packed_slot, e.x, e.vx);
            emu::set_real(r.packed_slot, e.y, e.vy);
        }
        packed_expected_ = emu::words(r.packed_slot);
        for (const E& e : packed) packed_expected_[e.x] = packed_expected_[e.y] = w(e.kept);
        emu::set_size_cells({-1, -1, -1, -1, -1, -1});
        emu::set_message_buffer(std::string(800, '#'));
    }

    Words pairs_expected_, packed_expected_;
};

const std::vector<emu::Word> kMainWarnings = {1, 2, 2, 4, 5, 8, 3, 6, 7, 8};

const std::string kGmelcmHead =
    "      ELECTROLYTE NRTL MODEL GMELCM BINARY PARAMETER FOR COMPONENTS";
const std::string kMeHead =
    "      ELECTROLYTE NRTL MODEL GMELCN PAIR PARAMETER FOR MOLECULE-ELECTROLYTE";
const std::string kEeHead =
    "      ELECTROLYTE NRTL MODEL GMELCN PAIR PARAMETER FOR ELECTROLYTE-ELECTROLYTE";
const std::string kNrtl3Head =
    "      ELECTROLYTE NRTL MODEL BINARY PARAMETER NRTL(3) FOR COMPONENTS";
const std::string kNrtl3AsymHead =
    "      ELECTROLYTE NRTL BINARY PARAMETER, NRTL(3), FOR COMPONENTS";
const std::string kGmencnHead = "      ELECTROLYTE NRTL MODEL GMENCN PAIR PARAMETER FOR";
const std::string kBelowZero = "      THE VALUE SHOULD NOT BE LESS THAN 0.0.";

// The printed lines of the main case, blanks after the last character trimmed.
Lines main_lines(const Routine& r) {
    const bool nrtl3 = r.stride > 1;
    const std::string neg1 = nrtl3 ? kNrtl3Head : kGmelcmHead;
    const std::string asym1 = &r == &kGm081e ? kNrtl3AsymHead : nrtl3 ? kNrtl3Head : kGmelcmHead;
    const Lines phase1 = {
        neg1,
        "      \"H2O     \"-\"MEOH    \"= -0.100",
        kBelowZero,
        asym1,
        "      \"H2O     \"-\"MEOH    \" NOT SYMMETRIC (DATA SET   1)",
        "      VALUE ASSUMED = -0.100",
        asym1,
        "      \"MEOH    \"-\"K+      \" NOT SYMMETRIC (DATA SET   1)",
        "      VALUE ASSUMED =  0.600",
    };
    Lines lines = phase1;
    const Lines gmelcn = {
        kMeHead,
        "      PAIR: \"H2O     \"-(NA+      CL-     ) NOT SYMMETRIC (DATA SET   1)",
        "      VALUE ASSUMED =  0.250",
        kEeHead,
        "      PAIR: (NA+      CL-     )-(K+       CL-     ) = -0.500E-01",
        kBelowZero,
        kEeHead,
        "      PAIR: (NA+      CL-     )-(NA+      BR-     ) NOT SYMMETRIC",
        "      (DATA SET   1); VALUE ASSUMED =  0.100",
        kMeHead,
        "      PAIR: \"MEOH    \"-(NA+      BR-     ) = -0.400",
        kBelowZero,
        kEeHead,
        "      PAIR: (NA+      BR-     )-(K+       BR-     ) NOT SYMMETRIC",
        "      (DATA SET   2); VALUE ASSUMED =  0.600",
        kEeHead,
        "      PAIR: (K+       CL-     )-(K+       BR-     ) = -0.300",
        kBelowZero,
        kEeHead,
        "      PAIR: (K+       CL-     )-(K+       BR-     ) NOT SYMMETRIC",
        "      (DATA SET   2); VALUE ASSUMED = -0.300",
    };
    const Lines gmencn = {
        kGmencnHead,
        "      MOLECULE-ELECTROLYTE PAIR: \"H2O     \"-(NA+      CL-     ) IS NOT",
        "      SYMMETRIC (DATA SET   1). VALUE ASSUMED =     0.2500",
        kGmencnHead,
        "      ELECTROLYTE-ELECTROLYTE PAIR: (NA+      CL-     )-(K+       CL-     )",
        "      IS =    -0.0500. THE VALUE SHOULD NOT BE LESS THAN 0.0.",
        kGmencnHead,
        "      ELECTROLYTE-ELECTROLYTE PAIR: (NA+      CL-     )-(NA+      BR-     ) IS",
        "      NOT SYMMETRIC (DATA SET   1). VALUE ASSUMED =     0.1000",
        kGmencnHead,
        "      MOLECULE-ELECTROLYTE PAIR: \"MEOH    \"-(NA+      BR-     ) =    -0.4000",
        kBelowZero,
        kGmencnHead,
        "      ELECTROLYTE-ELECTROLYTE PAIR: (NA+      BR-     )-(K+       BR-     ) IS",
        "      NOT SYMMETRIC (DATA SET   2). VALUE ASSUMED =     0.6000",
        kGmencnHead,
        "      ELECTROLYTE-ELECTROLYTE PAIR: (K+       CL-     )-(K+       BR-     )",
        "      IS =    -0.3000. THE VALUE SHOULD NOT BE LESS THAN 0.0.",
        kGmencnHead,
        "      ELECTROLYTE-ELECTROLYTE PAIR: (K+       CL-     )-(K+       BR-     ) IS",
        "      NOT SYMMETRIC (DATA SET   2). VALUE ASSUMED =    -0.3000",
    };
    const Lines& rest = &r == &kGm051e ? gmencn : gmelcn;
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
}

TEST_P(Main, WholeBlocksWarningsAndSizeCells) {
    for (const Routine* r : kRoutines) {
        SCOPED_TRACE(r->name);
        emu::reset();
        prepare(*r);
        run(*r, 2);
        EXPECT_EQ(emu::words(r->pair_slot), pairs_expected_);
        EXPECT_EQ(emu::words(r->packed_slot), packed_expected_);
        EXPECT_EQ(emu::size_cells(), (std::array<emu::Word, 6>{2, 2, 2, 8, 8, 4}));

        EXPECT_EQ(gate_numbers(), kMainWarnings);
        for (const emu::GateCall& c : emu::gate_calls()) {
            EXPECT_EQ(c.ident_text(), r->ident);
            EXPECT_EQ(c.cls, r->classes[c.number - 1]) << "message " << c.number;
            EXPECT_TRUE(c.glob10_is_host_word);
            EXPECT_TRUE(c.glob7_is_host_word);
            EXPECT_EQ(c.c0, 0);
            EXPECT_EQ(c.c1, 1);
            EXPECT_EQ(c.c2, 2);
        }
        ASSERT_EQ(emu::printed().size(), kMainWarnings.size());
        for (const emu::Printed& p : emu::printed()) EXPECT_EQ(p.nlines, 3);
        EXPECT_EQ(emu::printed_lines(), main_lines(*r));
        // Lines 4 to 10 are the host's.
        EXPECT_EQ(emu::message_buffer().substr(240), std::string(560, '#'));
    }
}

// The gate decides only what is printed: with every answer 0 the store ends the same, nothing
// is written to the buffer and the printer is never called.
TEST_P(Main, GateAnsweringZeroChangesNoValue) {
    for (const Routine* r : kRoutines) {
        SCOPED_TRACE(r->name);
        emu::reset();
        prepare(*r);
        emu::set_gate_answer(0);
        const std::string buffer = emu::message_buffer();
        run(*r, 2);
        EXPECT_EQ(emu::words(r->pair_slot), pairs_expected_);
        EXPECT_EQ(emu::words(r->packed_slot), packed_expected_);
        EXPECT_EQ(gate_numbers(), kMainWarnings);
        EXPECT_TRUE(emu::printed().empty());
        EXPECT_EQ(emu::message_buffer(), buffer);
    }
}

// Mode word 100 silences the asymmetry warnings and nothing else.
TEST_P(Main, ModeWord100SilencesOnlyAsymmetry) {
    for (const Routine* r : kRoutines) {
        SCOPED_TRACE(r->name);
        emu::reset();
        prepare(*r);
        emu::set_mode(100);
        run(*r, 2);
        EXPECT_EQ(emu::words(r->pair_slot), pairs_expected_);
        EXPECT_EQ(emu::words(r->packed_slot), packed_expected_);
        EXPECT_EQ(gate_numbers(), (std::vector<emu::Word>{1, 5, 3, 7}));
    }
}

// Once both directions agree a second call changes no value; every X now below zero is warned
// about again, and no pair disagrees any more.
TEST_P(Main, SecondCallChangesNoValue) {
    for (const Routine* r : kRoutines) {
        SCOPED_TRACE(r->name);
        emu::reset();
        prepare(*r);
        run(*r, 2);
        const emu::Snapshot first = emu::snapshot();
        const std::size_t calls = emu::gate_calls().size();
        run(*r, 2);
        for (const emu::Change& c : emu::diff(first, emu::snapshot()))
            EXPECT_EQ(c.area, "KEL_ERROUT") << c.area << " " << c.index;
        const std::vector<emu::Word> all = gate_numbers();
        EXPECT_EQ(
            std::vector<emu::Word>(all.begin() + static_cast<std::ptrdiff_t>(calls), all.end()),
            (std::vector<emu::Word>{1, 1, 3, 5, 3, 7}));
    }
}

// --- The kept-value rule -------------------------------------------------------------------

struct RuleCase {
    const char* what;
    emu::Word x, y;
    double tolerance;
    std::int64_t mode;
    emu::Word kept;
    std::vector<emu::Word> warnings;
};

// Molecules only, so only phase 1 runs; the rule is the same in every phase. The case's pair
// is the one pair of two molecules, or any pair (0, j) of 8 or 9, every other pair at the
// default: it then falls on every lane of a group and into the tail.
TEST_P(Electrolyte, KeptValueRule) {
    const emu::Word payload = 0x7FF8'0000'0000'BEEF; // a quiet NaN with a payload
    const double t = 1e-6;
    const RuleCase cases[] = {
        {"X at the default", w(0.3), w(0.7), t, 0, w(0.7), {}},
        {"Y at the default", w(0.5), w(0.3), t, 0, w(0.5), {}},
        {"both set, disagreeing", w(0.5), w(0.7), t, 0, w(0.5), {2}},
        {"mode 99 is not 100", w(0.5), w(0.7), t, 99, w(0.5), {2}},
        {"mode 100", w(0.5), w(0.7), t, 100, w(0.5), {}},
        {"negative X, disagreeing", w(-0.1), w(0.45), t, 0, w(-0.1), {1, 2}},
        {"negative X, mode 100", w(-0.1), w(0.45), t, 100, w(-0.1), {1}},
        {"negative X, Y at the default", w(-0.1), w(0.3), t, 0, w(-0.1), {1}},
        {"negative Y", w(0.3), w(-0.2), t, 0, w(-0.2), {}},
        {"negative X within t of the default", w(-0.3), w(0.5), 0.7, 0, w(0.5), {1}},
        {"X within t", w(0.3000005), w(0.6), t, 0, w(0.6), {}},
        {"X and Y within t of each other", w(0.5), w(0.5000005), t, 0, w(0.5), {}},
        {"|X - d| equal to t is not set", w(0.5), w(0.9), std::fabs(0.5 - 0.3), 0, w(0.9), {}},
        {"|X - d| equal to t, Y at the default",
         w(0.5),
         w(0.3),
         std::fabs(0.5 - 0.3),
         0,
         w(0.3),
         {}},
        {"|X - d| equal to t, Y within t of X",
         w(0.5),
         w(0.6),
         std::fabs(0.5 - 0.3),
         0,
         w(0.6),
         {}},
        {"|Y - d| equal to t", w(0.9), w(0.5), std::fabs(0.5 - 0.3), 0, w(0.9), {}},
        {"|X - Y| equal to t", w(0.9), w(0.7), std::fabs(0.9 - 0.7), 0, w(0.9), {}},
        {"NaN X", w(kNaN), w(0.8), t, 0, w(0.8), {}},
        {"NaN X keeps Y's word", w(kNaN), payload, t, 0, payload, {}},
        {"NaN X, Y at the default", payload, w(0.3), t, 0, w(0.3), {}},
        {"NaN Y disagrees", w(0.6), payload, t, 0, w(0.6), {2}},
        {"NaN X, negative Y", payload, w(-0.5), t, 0, w(-0.5), {}},
        {"-0.0 is not negative", w(-0.0), w(0.3), t, 0, w(-0.0), {}},
        {"-inf", w(-kInf), w(0.3), t, 0, w(-kInf), {1}},
        {"inf against inf: the difference is NaN", w(kInf), w(kInf), t, 0, w(kInf), {2}},
        {"NaN tolerance: nothing counts as set", w(0.5), w(0.7), kNaN, 0, w(0.7), {}},
        {"zero tolerance",
         w(std::nextafter(0.3, 1.0)),
         w(0.3),
         0.0,
         0,
         w(std::nextafter(0.3, 1.0)),
         {}},
    };
    struct Where {
        std::int64_t n, j;
    };
    std::vector<Where> where = {{2, 1}};
    for (std::int64_t n : {8, 9})
        for (std::int64_t j = 1; j < n; ++j) where.push_back({n, j});
    for (const Routine* r : kRoutines) {
        for (const RuleCase& c : cases) {
            for (const Where& at : where) {
                SCOPED_TRACE(std::string(r->name) + ": " + c.what + ", N = " +
                             std::to_string(at.n) + ", pair (0, " + std::to_string(at.j) + ")");
                emu::reset();
                host(*r, std::vector<emu::Component>(at.n, {"A", 0.0}), 1, 0);
                emu::set_word(r->pair_slot, pair(*r, 0, 0, at.j), c.x);
                emu::set_word(r->pair_slot, pair(*r, 0, at.j, 0), c.y);
                emu::set_tolerance(c.tolerance);
                emu::set_mode(c.mode);
                Words expected = emu::words(r->pair_slot);
                expected[pair(*r, 0, 0, at.j)] = expected[pair(*r, 0, at.j, 0)] = c.kept;
                run(*r, 1);
                EXPECT_EQ(emu::words(r->pair_slot), expected);
                EXPECT_EQ(gate_numbers(), c.warnings);
            }
        }
    }
}

// --- Counting and the size cells -----------------------------------------------------------

struct Composition {
    const char* what;
    std::vector<emu::Component> components;
    std::array<emu::Word, 6> cells;
    Words packed_before, packed_after; // one data set; X at 0.2 yields to Y
};

// The size cells are written on every call before S is looked at; absent kinds and single ions
// leave their loops empty and their regions without a word.
TEST_P(Electrolyte, SizeCellsAndAbsentKinds) {
    const double nan_charge = kNaN;
    const Composition cases[] = {
        {"no component", {}, {0, 0, 0, 0, 0, 0}, {}, {}},
        {"molecules only", {{"A", 0.0}, {"B", -0.0}, {"C", 0.0}}, {3, 0, 0, 0, 0, 0}, {}, {}},
        {"cations only", {{"A", 1.0}, {"B", 2.0}}, {0, 2, 0, 0, 0, 0}, {}, {}},
        {"no molecule",
         {{"A", 1.0}, {"X", -1.0}, {"B", 2.0}},
         {0, 2, 1, 0, 0, 2},
         // region 3 only: anion 1, rows cation 1 and 2
         {w(0.2), w(0.45)},
         {w(0.45), w(0.45)}},
        {"one cation, two anions",
         {{"M", 0.0}, {"C", 1.0}, {"X", -1.0}, {"Y", -2.0}},
         {1, 1, 2, 2, 2, 0},
         // region 1 (Y), region 2 (X), region 4: row 1 col 2 (X), row 2 col 1 (Y)
         {w(0.45), w(0.46), w(0.2), w(0.2), w(0.2), w(0.47)},
         {w(0.45), w(0.46), w(0.45), w(0.46), w(0.47), w(0.47)}},
        {"a NaN charge is a cation",
         {{"M", 0.0}, {"C", nan_charge}, {"X", -0.5}},
         {1, 1, 1, 1, 1, 0},
         {w(0.45), w(0.2)},
         {w(0.45), w(0.45)}},
    };
    for (const Routine* r : kRoutines) {
        for (const Composition& c : cases) {
            SCOPED_TRACE(std::string(r->name) + ": " + c.what);
            for (std::int64_t s : {std::int64_t{1}, std::int64_t{0}, std::int64_t{-3},
                                   std::numeric_limits<std::int64_t>::min()}) {
                emu::reset();
                host(*r, c.components, 1, static_cast<std::int64_t>(c.packed_before.size()));
                for (std::size_t e = 0; e < c.packed_before.size(); ++e)
                    emu::set_word(r->packed_slot, static_cast<std::int64_t>(e), c.packed_before[e]);
                const bool pairs = c.components.size() >= 2;
                if (pairs) set_pair(*r, 0, 0, 1, 0.3, 0.9);
                emu::set_size_cells({9, 9, 9, 9, 9, 9});
                const Words pairs_before = emu::words(r->pair_slot);
                run(*r, s);
                EXPECT_EQ(emu::size_cells(), c.cells) << "S = " << s;
                EXPECT_TRUE(emu::gate_calls().empty());
                if (s <= 0) {
                    EXPECT_EQ(emu::words(r->packed_slot), c.packed_before) << "S = " << s;
                    EXPECT_EQ(emu::words(r->pair_slot), pairs_before) << "S = " << s;
                } else {
                    EXPECT_EQ(emu::words(r->packed_slot), c.packed_after);
                    if (pairs) { // phase 1 runs whatever the kinds
                        EXPECT_EQ(emu::real(r->pair_slot, pair(*r, 0, 0, 1)), 0.9);
                    }
                }
            }
        }
    }
}

// N read as 0 or negative: the size cells are 0 and nothing else happens, even with blocks
// laid out for components that the count does not admit.
TEST_P(Electrolyte, NoComponentsCountedForNonPositiveN) {
    for (const Routine* r : kRoutines) {
        for (std::int64_t n : {std::int64_t{0}, std::int64_t{-4}}) {
            emu::reset();
            host(*r, kSystem, 1, kLength);
            set_pair(*r, 0, 0, 1, 0.5, 0.7);
            emu::set_component_count(n);
            emu::set_size_cells({9, 9, 9, 9, 9, 9});
            const emu::Snapshot before = emu::snapshot();
            run(*r, 1);
            const std::vector<emu::Change> changes = emu::diff(before, emu::snapshot());
            ASSERT_EQ(changes.size(), 6u) << r->name;
            EXPECT_EQ(emu::size_cells(), (std::array<emu::Word, 6>{0, 0, 0, 0, 0, 0}));
        }
    }
}

// --- The 0.1 substitution of GM081E ------------------------------------------------------------

struct SubstitutionCase {
    const char* what;
    std::int64_t switch71, switch74, designated;
    double below1;                      // slot-360 value of component 1 (NA+)
    double x01, y01, kept01;            // NRTL(3) of components 0 and 1, before and after
    std::vector<std::int64_t> to_tenth; // other phase-1 pairs (i * 10 + j) that end at 0.1
    double x09, y01_packed, kept09;     // H2O-(NA+ BR-): elements 9 (X) and 1 (Y), and after
    bool molecule_tenth;                // the other H2O triples end at 0.1
};

// Switch 71 or 74, a kept value exactly 0.3 or 0.2, and a slot-360 value strictly below the
// marker: of the designated component's partner in phase 1, of the molecule in phase 2. MEOH's
// slot-360 value is the marker itself, everyone else's below it. Phases 3 and 4 never change.
TEST_P(Electrolyte, SubstitutionOfGm081e) {
    const double m = emu::kDefaultMarker;
    const SubstitutionCase cases[] = {
        {"switch 71", 1, 0, 1, 0.0, 0.3, 0.3, 0.1, {2, 4, 5}, 0.2, 0.2, 0.1, true},
        {"switch 74", 0, 5, 1, 0.0, 0.3, 0.3, 0.1, {2, 4, 5}, 0.2, 0.2, 0.1, true},
        {"both switches off", 0, 0, 1, 0.0, 0.3, 0.3, 0.3, {}, 0.2, 0.2, 0.2, false},
        {"0.30000001 is not 0.3",
         1,
         0,
         1,
         0.0,
         0.30000001,
         0.30000001,
         0.30000001,
         {2, 4, 5},
         0.2,
         0.2,
         0.1,
         true},
        {"partner at the marker", 1, 0, 1, m, 0.3, 0.3, 0.3, {2, 4, 5}, 0.2, 0.2, 0.1, true},
        {"partner NaN", 1, 0, 1, kNaN, 0.3, 0.3, 0.3, {2, 4, 5}, 0.2, 0.2, 0.1, true},
        {"designated second in the pair",
         1,
         0,
         2,
         -5.0,
         0.3,
         0.3,
         0.1,
         {12, 14, 15},
         0.2,
         0.2,
         0.1,
         true},
        {"designated in no pair", 1, 0, 7, 0.0, 0.3, 0.3, 0.3, {}, 0.2, 0.2, 0.1, true},
        {"kept 0.2 in phase 1, 0.3 in phase 2",
         1,
         0,
         1,
         0.0,
         0.3,
         0.2,
         0.1,
         {2, 4, 5},
         0.3,
         0.5,
         0.1,
         true},
        {"kept 0.5 stays", 1, 0, 1, 0.0, 0.5, 0.3, 0.5, {2, 4, 5}, 0.5, 0.2, 0.5, true},
    };
    for (const SubstitutionCase& c : cases) {
        SCOPED_TRACE(c.what);
        emu::reset();
        host(kGm081e, kSystem, 1, kLength);
        emu::layout_reals(360, {0.0, c.below1, 1e30, m, -1.0, 0.0});
        emu::set_switch(71, c.switch71);
        emu::set_switch(74, c.switch74);
        emu::set_designated(c.designated);
        set_pair(kGm081e, 0, 0, 1, c.x01, c.y01);
        emu::set_real(179, 9, c.x09);
        emu::set_real(179, 1, c.y01_packed);

        Words pairs = emu::words(480);
        for (std::int64_t i = 0; i < 6; ++i)
            for (std::int64_t j = i + 1; j < 6; ++j) {
                double v = i == 0 && j == 1 ? c.kept01 : 0.3;
                for (std::int64_t tenth : c.to_tenth)
                    if (tenth == i * 10 + j) v = 0.1;
                pairs[pair(kGm081e, 0, i, j)] = pairs[pair(kGm081e, 0, j, i)] = w(v);
            }
        Words packed(kLength, w(0.2));
        for (std::int64_t e : {0, 2, 3, 8, 10, 11}) packed[e] = w(c.molecule_tenth ? 0.1 : 0.2);
        packed[9] = packed[1] = w(c.kept09);

        run(kGm081e, 1);
        EXPECT_EQ(emu::words(480), pairs);
        EXPECT_EQ(emu::words(179), packed);
    }
}

// A warning reports the value examined, never the 0.1 that is then written.
TEST_P(Electrolyte, SubstitutionFollowsTheWarnings) {
    host(kGm081e, kSystem, 1, kLength);
    emu::layout_reals(360, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0});
    emu::set_switch(71, 1);
    emu::set_real(179, 9, 0.3); // H2O-(NA+ BR-), set, disagreeing with 0.5
    emu::set_real(179, 1, 0.5);
    run(kGm081e, 1);
    EXPECT_EQ(emu::real(179, 9), 0.1);
    EXPECT_EQ(emu::real(179, 1), 0.1);
    EXPECT_EQ(
        emu::printed_lines(),
        (Lines{kMeHead, "      PAIR: \"H2O     \"-(NA+      BR-     ) NOT SYMMETRIC (DATA SET   1)",
               "      VALUE ASSUMED =  0.300"}));
}

// The designated component anywhere: first or second in a pair, on every lane of a group and in
// the tail of phase 1's runs. Components go molecule, cation, anion, ...; every slot-360 value
// is below the marker but that of the next to last component, which is the marker itself. Every
// kept value is the default: in phase 1 those of the designated component's pairs whose partner
// lies below the marker become 0.1, in phase 2 all of those of a molecule below it.
TEST_P(Electrolyte, SubstitutionOnEveryLane) {
    const double m = emu::kDefaultMarker;
    for (std::int64_t n : {8, 9, 17}) {
        std::vector<emu::Component> system;
        std::int64_t count[3] = {0, 0, 0};
        for (std::int64_t x = 0; x < n; ++x) {
            system.push_back({"X" + std::to_string(x), x % 3 == 0 ? 0.0 : x % 3 == 1 ? 1.0 : -1.0});
            ++count[x % 3];
        }
        const std::int64_t nm = count[0], nc = count[1], na = count[2];
        const std::int64_t length = nc * na * (2 * nm + nc + na - 2);
        const auto below = [&](std::int64_t x) { return x != n - 2; };
        for (std::int64_t designated = 1; designated <= n; ++designated) {
            SCOPED_TRACE(testing::Message() << "N = " << n << ", designated " << designated);
            emu::reset();
            host(kGm081e, system, 1, length);
            emu::layout(360, n);
            for (std::int64_t x = 0; x < n; ++x) emu::set_real(360, x, below(x) ? 0.0 : m);
            emu::set_switch(71, 1);
            emu::set_designated(designated);
            Words pairs = emu::words(480);
            for (std::int64_t i = 0; i < n; ++i)
                for (std::int64_t j = i + 1; j < n; ++j)
                    if ((i + 1 == designated && below(j)) || (j + 1 == designated && below(i)))
                        pairs[pair(kGm081e, 0, i, j)] = pairs[pair(kGm081e, 0, j, i)] = w(0.1);
            Words packed(length, w(0.2));
            for (std::int64_t mm = 1; mm <= nm; ++mm)
                for (std::int64_t c = 1; c <= nc; ++c)
                    for (std::int64_t a = 1; a <= na; ++a)
                        if (below(3 * (mm - 1)))
                            packed[packed_position(3, a, c, mm, nm, nc, na)] =
                                packed[packed_position(4, c, a, mm, nm, nc, na)] = w(0.1);
            run(kGm081e, 1);
            EXPECT_EQ(emu::words(480), pairs);
            EXPECT_EQ(emu::words(179), packed);
        }
    }
}

// --- Bad index numbers -------------------------------------------------------------------------

// The twelve pairs of phases 2 to 4 in the main system: X and Y positions and the components
// involved (0 H2O, 1 NA+, 2 CL-, 3 MEOH, 4 K+, 5 BR-).
struct PackedPair {
    std::int64_t x, y;
    std::vector<std::int64_t> components;
};
const PackedPair kPackedPairs[] = {
    {8, 0, {0, 1, 2}},   {9, 1, {0, 1, 5}},   {10, 2, {0, 4, 2}},  {11, 3, {0, 4, 5}},
    {12, 4, {3, 1, 2}},  {13, 5, {3, 1, 5}},  {14, 6, {3, 4, 2}},  {15, 7, {3, 4, 5}},
    {16, 17, {1, 4, 2}}, {18, 19, {1, 4, 5}}, {20, 21, {2, 5, 1}}, {22, 23, {2, 5, 4}},
};

// A component whose number is not finite or not in 1..count of its kind takes part in no pair
// of phases 2 to 4; every other pair, and phase 1, are handled as usual.
TEST_P(Electrolyte, BadIndexNumbersSkipTheirPairs) {
    struct Case {
        std::int64_t component;
        double number;
        bool bad;
    };
    const Case cases[] = {
        {1, kNaN, true},  {4, kInf, true},   {4, -kInf, true},  {2, 3.0, true},
        {5, 0.0, true},   {0, -1.0, true},   {3, 1e300, true},  {1, 2.995, true},
        {2, 0.985, true}, {3, -1e300, true}, {1, 0.995, false}, {2, 1.98, false},
    };
    for (const Routine* r : kRoutines) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(r->name) + ": component " + std::to_string(c.component) +
                         " numbered " + std::to_string(c.number));
            emu::reset();
            host(*r, kSystem, 1, kLength);
            emu::set_real(kIndexSlot[c.component], c.component, c.number);
            set_pair(*r, 0, 0, 1, 0.3, 0.8); // phase 1 is not affected
            Words expected(kLength);
            for (std::size_t k = 0; k < std::size(kPackedPairs); ++k) {
                const PackedPair& p = kPackedPairs[k];
                const double y = 0.4 + 0.01 * static_cast<double>(k);
                emu::set_real(r->packed_slot, p.x, 0.2);
                emu::set_real(r->packed_slot, p.y, y);
                bool skipped = false;
                for (std::int64_t x : p.components)
                    skipped = skipped || (c.bad && x == c.component);
                expected[p.x] = w(skipped ? 0.2 : y);
                expected[p.y] = w(y);
            }
            run(*r, 1);
            EXPECT_EQ(emu::words(r->packed_slot), expected);
            EXPECT_EQ(emu::real(r->pair_slot, pair(*r, 0, 0, 1)), 0.8);
            EXPECT_EQ(emu::real(r->pair_slot, pair(*r, 0, 1, 0)), 0.8);
            EXPECT_TRUE(emu::gate_calls().empty());
        }
    }
}

// Two like ions with the same number would address the diagonal: their pair is skipped, while
// each of them still takes part in its other pairs under the shared number.
TEST_P(Electrolyte, LikeIonsWithOneNumber) {
    for (const Routine* r : kRoutines) {
        SCOPED_TRACE(r->name);
        emu::reset();
        host(*r, kSystem, 1, kLength);
        emu::set_real(181, 4, 1.0);              // K+ numbered like NA+
        emu::set_real(180, 5, 1.0);              // BR- numbered like CL-
        emu::set_real(r->packed_slot, 8, -0.3);  // H2O-(cation 1, anion 1): visited four times
        emu::set_real(r->packed_slot, 16, -0.5); // the cation pair: never visited
        emu::set_real(r->packed_slot, 20, -0.6); // the anion pair: never visited
        emu::set_real(r->packed_slot, 15, -0.7); // where the diagonals of cation 1 and of
        emu::set_real(r->packed_slot, 19, -0.8); // anion 1 would fall
        Words expected(kLength, w(0.2));
        expected[8] = expected[0] = w(-0.3);
        expected[16] = w(-0.5);
        expected[20] = w(-0.6);
        expected[15] = w(-0.7);
        expected[19] = w(-0.8);
        run(*r, 1);
        EXPECT_EQ(emu::words(r->packed_slot), expected);
        EXPECT_EQ(gate_numbers(), (std::vector<emu::Word>{3, 3, 3, 3}));
        const Lines lines = emu::printed_lines();
        ASSERT_EQ(lines.size(), 12u);
        const bool fixed = r == &kGm051e;
        const std::string lead = fixed ? "      MOLECULE-ELECTROLYTE PAIR: " : "      PAIR: ";
        const std::string value = fixed ? " =    -0.3000" : " = -0.300";
        EXPECT_EQ(lines[1], lead + "\"H2O     \"-(NA+      CL-     )" + value);
        EXPECT_EQ(lines[4], lead + "\"H2O     \"-(NA+      BR-     )" + value);
        EXPECT_EQ(lines[7], lead + "\"H2O     \"-(K+       CL-     )" + value);
        EXPECT_EQ(lines[10], lead + "\"H2O     \"-(K+       BR-     )" + value);
    }
}

// How a host numbers the members of a kind (1, 2, ... count in component order, as laid out),
// good or bad: a number 0 or past the count leaves its member out of every pair.
enum class Numbering {
    in_order,
    reversed,
    first_zero,
    middle_zero,
    last_zero,
    past_count,
    swapped,
    rotated
};

std::vector<double> numbers(Numbering how, std::int64_t count) {
    std::vector<double> v;
    for (std::int64_t k = 1; k <= count; ++k) v.push_back(static_cast<double>(k));
    switch (how) {
    case Numbering::in_order:
        break;
    case Numbering::reversed:
        std::reverse(v.begin(), v.end());
        break;
    case Numbering::first_zero:
        v.front() = 0.0;
        break;
    case Numbering::middle_zero:
        v[v.size() / 2] = 0.0;
        break;
    case Numbering::last_zero:
        v.back() = 0.0;
        break;
    case Numbering::past_count:
        v.back() = static_cast<double>(count + 1);
        break;
    case Numbering::swapped:
        std::swap(v[1], v[2]);
        break;
    case Numbering::rotated:
        std::rotate(v.begin(), v.begin() + 1, v.end());
        break;
    }
    return v;
}

// Phases 2 to 4 where the runs of members could join end to end, with every numbering: each
// pair settled must be the one its members' numbers address, quietly, on the lanes. In phase 2
// every X (region 2) holds a value of its own and every Y (region 1) the default, so that every
// pair visited ends with its X on both sides and every other stays as it was; in phases 3 and 4
// the X of each pair of like ions with valid numbers holds a value of its own and its Y the
// default. The kinds are interleaved in component order.
TEST_P(Electrolyte, PackedPairsWithEveryNumbering) {
    using enum Numbering;
    struct Row {
        Numbering molecules, cations, anions;
    };
    const Row rows[] = {
        {in_order, in_order, in_order},   {in_order, reversed, in_order},
        {in_order, in_order, reversed},   {in_order, middle_zero, in_order},
        {in_order, in_order, first_zero}, {in_order, last_zero, last_zero},
        {in_order, past_count, in_order}, {in_order, in_order, past_count},
        {in_order, swapped, in_order},    {in_order, in_order, swapped},
        {rotated, rotated, rotated},      {reversed, first_zero, in_order},
    };
    struct System {
        std::int64_t nm, nc, na;
    };
    for (const System z : {System{2, 5, 5}, System{1, 8, 9}}) {
        std::vector<emu::Component> system;
        std::vector<int> kind;
        for (std::int64_t k = 0; k < std::max({z.nm, z.nc, z.na}); ++k) {
            if (k < z.nm) system.push_back({"M" + std::to_string(k), 0.0}), kind.push_back(0);
            if (k < z.nc) system.push_back({"C" + std::to_string(k), 1.0}), kind.push_back(1);
            if (k < z.na) system.push_back({"A" + std::to_string(k), -1.0}), kind.push_back(2);
        }
        const std::int64_t count[3] = {z.nm, z.nc, z.na};
        const std::int64_t length = z.nc * z.na * (2 * z.nm + z.nc + z.na - 2);
        const auto at = [&](std::int64_t mode, std::int64_t i, std::int64_t j, std::int64_t k) {
            return static_cast<std::size_t>(packed_position(mode, i, j, k, z.nm, z.nc, z.na));
        };
        for (const Routine* r : kRoutines) {
            for (const Row& row : rows) {
                SCOPED_TRACE(testing::Message() << r->name << ", NM = " << z.nm << ", NC = " << z.nc
                                                << ", NA = " << z.na << ", numbering "
                                                << static_cast<int>(row.molecules) << " "
                                                << static_cast<int>(row.cations) << " "
                                                << static_cast<int>(row.anions));
                emu::reset();
                host(*r, system, 1, length);
                const std::vector<double> given[3] = {numbers(row.molecules, z.nm),
                                                      numbers(row.cations, z.nc),
                                                      numbers(row.anions, z.na)};
                std::vector<std::int64_t> num(system.size()); // 0: in no pair
                std::int64_t seen[3] = {0, 0, 0};
                for (std::size_t x = 0; x < system.size(); ++x) {
                    const int k = kind[x];
                    const double v = given[k][static_cast<std::size_t>(seen[k]++)];
                    emu::set_real(182 - k, static_cast<std::int64_t>(x), v); // 182, 181, 180
                    num[x] = v >= 1.0 && v <= static_cast<double>(count[k])
                                 ? static_cast<std::int64_t>(v)
                                 : 0;
                }
                Words before(static_cast<std::size_t>(length), w(0.2));
                double next = 0.5;
                for (std::int64_t m = 1; m <= z.nm; ++m)
                    for (std::int64_t c = 1; c <= z.nc; ++c)
                        for (std::int64_t a = 1; a <= z.na; ++a)
                            before[at(3, a, c, m)] = w(next += 0.001);
                Words after = before;
                const auto members = [&](int k) {
                    std::vector<std::size_t> out;
                    for (std::size_t x = 0; x < system.size(); ++x)
                        if (kind[x] == k && num[x] != 0) out.push_back(x);
                    return out;
                };
                for (std::size_t m : members(0))
                    for (std::size_t c : members(1))
                        for (std::size_t a : members(2)) {
                            const std::size_t x = at(3, num[a], num[c], num[m]);
                            after[x] = after[at(4, num[c], num[a], num[m])] = before[x];
                        }
                for (const int like : {1, 2}) {
                    const std::vector<std::size_t> l = members(like), counter = members(3 - like);
                    for (std::size_t p = 0; p < l.size(); ++p)
                        for (std::size_t q = p + 1; q < l.size(); ++q)
                            for (std::size_t c : counter) {
                                const std::int64_t mode = like == 1 ? 2 : 1;
                                const std::int64_t nx = num[l[p]], ny = num[l[q]];
                                const std::size_t x = at(mode, ny, num[c], nx);
                                before[x] = after[x] = after[at(mode, nx, num[c], ny)] =
                                    w(next += 0.001);
                            }
                }
                for (std::size_t e = 0; e < before.size(); ++e)
                    emu::set_word(r->packed_slot, static_cast<std::int64_t>(e), before[e]);
                run(*r, 1);
                EXPECT_EQ(emu::words(r->packed_slot), after);
                EXPECT_TRUE(emu::gate_calls().empty());
            }
        }
    }
}

// --- Warnings inside long runs ----------------------------------------------------------------

// One molecule, nine cations, nine anions (N = 19, NC = NA = 9): runs of 18 pairs in phase 1, of
// 81 in phase 2 and of 9 in phases 3 and 4, which the library settles several pairs at a time.
std::vector<emu::Component> long_run_system() {
    std::vector<emu::Component> c = {{"W", 0.0}};
    for (int k = 1; k <= 9; ++k) c.push_back({"C" + std::to_string(k), 1.0});
    for (int k = 1; k <= 9; ++k) c.push_back({"A" + std::to_string(k), -1.0});
    return c;
}

// The pairs of one run of the long-run system in visiting order.
struct LongRun {
    const char* family;
    bool packed; // in the packed block, else in the phase-1 block
    double deflt;
    emu::Word negative, asymmetry; // message numbers
    std::int64_t pairs;
};
const LongRun kLongRuns[] = {
    {"phase 1, component W with each other one", false, 0.3, 1, 2, 18},
    {"molecule W with each electrolyte", true, 0.2, 3, 4, 81},
    {"cations C1 and C2 with each anion", true, 0.2, 5, 6, 9},
    {"anions A1 and A2 with each cation", true, 0.2, 7, 8, 9},
};

Electrolyte::RunPair Electrolyte::long_run_pair(const Routine& r, const LongRun& run,
                                                std::int64_t k) const {
    const auto position = [&](std::int64_t mode, std::int64_t i, std::int64_t j, std::int64_t l) {
        return packed_position(mode, i, j, l, 1, 9, 9);
    };
    const std::string c = "C" + std::to_string(k % 9 + 1);
    const std::string a = "A" + std::to_string(k % 9 + 1);
    switch (run.negative) {
    case 1:
        return {pair(r, 0, 0, k + 1),
                pair(r, 0, k + 1, 0),
                {"W", k < 9 ? "C" + std::to_string(k + 1) : "A" + std::to_string(k - 8)}};
    case 3:
        return {position(3, k % 9 + 1, k / 9 + 1, 1),
                position(4, k / 9 + 1, k % 9 + 1, 1),
                {"W", "C" + std::to_string(k / 9 + 1), a}};
    case 5:
        return {position(2, 2, k + 1, 1), position(2, 1, k + 1, 2), {"C1", a, "C2"}};
    default:
        return {position(1, 2, k + 1, 1), position(1, 1, k + 1, 2), {c, "A1", "A2"}};
    }
}

// Four pairs from pair p of a run on, each of them X = d + x, Y = d + y around the default d,
// with the gate raising the tolerance from 1e-6 to 0.6 at its first call:
//   p:     asymmetric, warned (the tolerance still 1e-6), X kept;
//   p + 1: X and Y now within the tolerance of d: Y kept, no warning;
//   p + 2: negative X, warned, X kept;
//   p + 3: asymmetric beyond the new tolerance, warned, X kept.
// Wherever p falls in the run and however far the run goes on, the warnings come in pair order,
// the tolerance is the one that holds after the gate's last answer, and every other pair stays
// at its default.
TEST_P(Electrolyte, WarningsAnywhereInALongRun) {
    const std::vector<emu::Component> system = long_run_system();
    const std::int64_t q = 81;
    struct Shift {
        double x, y;
        bool kept_x;
        int warning; // 0 none, 1 negative, 2 asymmetry
    };
    const Shift pattern[] = {
        {0.5, 0.7, true, 2}, {0.5, 0.7, false, 0}, {-0.7, 0.0, true, 1}, {0.65, 1.5, true, 2}};
    for (const Routine* r : kRoutines) {
        for (const LongRun& run_case : kLongRuns) {
            const auto pair_at = [&](std::int64_t k) { return long_run_pair(*r, run_case, k); };
            const std::int64_t slot = run_case.packed ? r->packed_slot : r->pair_slot;
            for (std::int64_t p = 0; p < run_case.pairs; ++p) {
                if (run_case.pairs > 18 && p > 12 && p < run_case.pairs - 5) continue;
                SCOPED_TRACE(std::string(r->name) + ", " + run_case.family + ", from pair " +
                             std::to_string(p));
                emu::reset();
                host(*r, system, 1, q * 18);
                Words expected_phase1 = emu::words(r->pair_slot);
                Words expected_packed = emu::words(r->packed_slot);
                Words& expected = run_case.packed ? expected_packed : expected_phase1;
                std::vector<emu::Word> numbers;
                std::vector<std::vector<std::string>> named;
                for (std::int64_t k = p; k < std::min(p + 4, run_case.pairs); ++k) {
                    const Shift& sh = pattern[k - p];
                    const auto at = pair_at(k);
                    const double x = run_case.deflt + sh.x, y = run_case.deflt + sh.y;
                    emu::set_real(slot, at.x, x);
                    emu::set_real(slot, at.y, y);
                    expected[static_cast<std::size_t>(at.x)] =
                        expected[static_cast<std::size_t>(at.y)] = w(sh.kept_x ? x : y);
                    if (sh.warning != 0) {
                        numbers.push_back(sh.warning == 1 ? run_case.negative : run_case.asymmetry);
                        named.push_back(at.ids);
                    }
                }
                emu::set_gate_changes({{1, emu::HostChange::What::tolerance, w(0.6)}});
                run(*r, 1, true);
                EXPECT_EQ(emu::words(r->pair_slot), expected_phase1);
                EXPECT_EQ(emu::words(r->packed_slot), expected_packed);
                EXPECT_EQ(gate_numbers(), numbers);
                const Lines lines = emu::printed_lines();
                ASSERT_EQ(lines.size(), 3 * named.size());
                for (std::size_t m = 0; m < named.size(); ++m) {
                    std::size_t from = 0;
                    for (const std::string& id : named[m]) {
                        from = lines[3 * m + 1].find(id + " ", from);
                        EXPECT_NE(from, std::string::npos)
                            << id << " in warning " << m << ": " << lines[3 * m + 1];
                        if (from == std::string::npos) break;
                    }
                }
            }
        }
    }
}

// A message handler that changes the tolerance or the mode word at a gate call, in the middle of
// a long run: the decisions from then on follow the new setting, those before it the old one.
// Pair 1 of the run calls for the changing warning (pair 0 and the pairs not listed stay at the
// default d); the pairs after it lie on lanes 2, 5 (the last of a group of four) and 8, and the
// run's last pair in the tail. Each pair is X = d + x, Y = d + y, or X = -0.1 (negative) when x
// is kNegative, with the warnings it calls for: n negative, a asymmetric.
constexpr double kNegative = -99.0;

struct GateChangeRow {
    const char* what;
    double tolerance;
    std::int64_t mode;
    emu::HostChange change;
    double x1, y1; // pair 1
    bool kept_x1;
    const char* warnings1;
    double x, y; // every later pair
    bool kept_x;
    const char* warnings;
};

TEST_P(Electrolyte, HostChangesAtAGateCallInALongRun) {
    using What = emu::HostChange::What;
    const double close = 0.1 + 2.5e-7; // within 1e-6 of d + 0.1
    // clang-format off
    const GateChangeRow rows[] = {
        {"tolerance lowered at the negativity warning decides that pair and the later ones",
         0.6, 0, {1, What::tolerance, w(1e-6)}, kNegative, 0.0, true, "n", 0.1, close, true, ""},
        {"tolerance made NaN at the negativity warning: nothing counts as set from then on",
         1e-6, 0, {1, What::tolerance, w(kNaN)}, kNegative, 0.0, false, "n", 0.1, 0.5, false, ""},
        {"tolerance raised at the second warning: that pair's decision stands",
         1e-6, 0, {2, What::tolerance, w(0.6)}, kNegative, 0.4, true, "na", 0.1, 0.5, false, ""},
        {"mode word set to 100 at the negativity warning silences that pair's asymmetry",
         1e-6, 0, {1, What::mode, 100}, kNegative, 0.4, true, "n", 0.1, 0.5, true, ""},
        {"mode word set back from 100 at the negativity warning",
         1e-6, 100, {1, What::mode, 0}, kNegative, 0.4, true, "na", 0.1, 0.5, true, "a"},
    };
    // clang-format on
    const std::vector<emu::Component> system = long_run_system();
    for (const Routine* r : kRoutines) {
        for (const LongRun& run_case : kLongRuns) {
            const std::int64_t slot = run_case.packed ? r->packed_slot : r->pair_slot;
            for (const GateChangeRow& row : rows) {
                SCOPED_TRACE(std::string(r->name) + ", " + run_case.family + ": " + row.what);
                emu::reset();
                host(*r, system, 1, 81 * 18);
                emu::set_tolerance(row.tolerance);
                emu::set_mode(row.mode);
                std::vector<Words> expected = {emu::words(r->pair_slot),
                                               emu::words(r->packed_slot)};
                std::vector<emu::Word> numbers;
                const auto lay_out = [&](std::int64_t k, double x, double y, bool kept_x,
                                         const char* warnings) {
                    const RunPair at = long_run_pair(*r, run_case, k);
                    const double vx = x == kNegative ? -0.1 : run_case.deflt + x;
                    const double vy = run_case.deflt + y;
                    emu::set_real(slot, at.x, vx);
                    emu::set_real(slot, at.y, vy);
                    Words& e = expected[run_case.packed ? 1 : 0];
                    e[static_cast<std::size_t>(at.x)] = e[static_cast<std::size_t>(at.y)] =
                        w(kept_x ? vx : vy);
                    for (const char* c = warnings; *c; ++c)
                        numbers.push_back(*c == 'n' ? run_case.negative : run_case.asymmetry);
                };
                lay_out(1, row.x1, row.y1, row.kept_x1, row.warnings1);
                for (std::int64_t k = 2; k < run_case.pairs; ++k)
                    if (k == 2 || k == 5 || k == 8 || k == run_case.pairs - 1)
                        lay_out(k, row.x, row.y, row.kept_x, row.warnings);
                emu::set_gate_changes({row.change});
                run(*r, 1, true);
                EXPECT_EQ(emu::words(r->pair_slot), expected[0]);
                EXPECT_EQ(emu::words(r->packed_slot), expected[1]);
                EXPECT_EQ(gate_numbers(), numbers);
            }
        }
    }
}

// Switch 71 turned on or off by the gate at the negativity warning of pair 1 of component W's
// run in phase 1, or of molecule W's run in phase 2, in the long-run system with W designated
// and every slot-360 value below the marker: the pairs settled after that answer follow the new
// setting, to the end of the call, and those before it the old one.
TEST_P(Electrolyte, SwitchTurnedByTheGate) {
    const std::vector<emu::Component> system = long_run_system();
    for (const LongRun* family : {&kLongRuns[0], &kLongRuns[1]}) {
        for (const bool on_before : {false, true}) {
            SCOPED_TRACE(std::string(family->family) + (on_before ? ": off" : ": on"));
            emu::reset();
            host(kGm081e, system, 1, 81 * 18);
            emu::layout(360, 19);
            emu::set_designated(1);
            emu::set_switch(71, on_before ? 1 : 0);
            emu::set_gate_changes(
                {{1, emu::HostChange::What::debug_switch, on_before ? 0 : 1, 71}});
            std::vector<Words> expected = {emu::words(480), emu::words(179)};
            const bool in_phase1 = family == &kLongRuns[0];
            for (const LongRun* run_case : {&kLongRuns[0], &kLongRuns[1]}) {
                const bool phase1 = run_case == &kLongRuns[0];
                Words& e = expected[phase1 ? 0 : 1];
                for (std::int64_t k = 0; k < run_case->pairs; ++k) {
                    const RunPair at = long_run_pair(kGm081e, *run_case, k);
                    if (run_case == family && k == 1) {
                        emu::set_real(phase1 ? 480 : 179, at.x, -0.1);
                        e[at.x] = e[at.y] = w(-0.1);
                        continue;
                    }
                    const bool after = phase1 == in_phase1 ? k > 1 : !phase1;
                    if (after ? !on_before : on_before) e[at.x] = e[at.y] = w(0.1);
                }
            }
            run(kGm081e, 1, true);
            EXPECT_EQ(emu::words(480), expected[0]);
            EXPECT_EQ(emu::words(179), expected[1]);
            EXPECT_EQ(gate_numbers(), (std::vector<emu::Word>{family->negative}));
        }
    }
}

// --- Systems too large for the per-kind lists --------------------------------------------------

// Beyond the lists' capacity the members are found by scanning: the same pairs in the same
// order. A system of 1026 molecules and six ions ends as the same system with two molecules,
// with every visit warned about (all examined values negative) and a molecule with a bad number.
TEST_P(Electrolyte, LargeSystemsVisitTheSamePairs) {
    auto system = [](std::int64_t molecules) {
        std::vector<emu::Component> c = {{"NA+", 1.0}, {"CL-", -1.0}};
        for (std::int64_t k = 0; k < molecules; ++k) {
            if (k == molecules / 2) {
                c.push_back({"K+", 2.0});
                c.push_back({"BR-", -1.0});
            }
            c.push_back({"M" + std::to_string(k), 0.0});
        }
        c.push_back({"RB+", 1.0});
        c.push_back({"I-", -1.0});
        return c;
    };
    struct Run {
        Words packed;
        std::vector<emu::Word> gate;
        Lines lines;
    };
    // NC = NA = 3: 9 elements per molecule in regions 1 and 2 (q = 9 NM), 18 in regions 3 and 4.
    auto go = [&](std::int64_t molecules) {
        emu::reset();
        const auto components = system(molecules);
        const std::int64_t q = 9 * molecules;
        host(kGm081, components, 1, 2 * q + 36);
        for (std::size_t x = 0; x < components.size(); ++x)
            if (components[x].id == "M1") emu::set_real(182, static_cast<std::int64_t>(x), kNaN);
        for (std::int64_t e = 0; e < 18; ++e) {
            emu::set_real(179, e, -0.5 - 0.01 * static_cast<double>(e));
            emu::set_real(179, q + e, -0.1 - 0.01 * static_cast<double>(e));
        }
        for (std::int64_t e = 0; e < 36; ++e)
            emu::set_real(179, 2 * q + e, -0.01 - 0.001 * static_cast<double>(e));
        run(kGm081, 1);
        return Run{emu::words(179), gate_numbers(), emu::printed_lines()};
    };
    const Run small = go(2);
    const Run large = go(1026);
    EXPECT_EQ(small.gate.size(), 9u * 2 + 18 * 2); // molecule 2 takes part in no pair
    EXPECT_EQ(large.gate, small.gate);
    EXPECT_EQ(large.lines, small.lines);
    Words expected(large.packed.size(), w(0.2));
    const std::size_t q = 9 * 1026;
    for (std::size_t e = 0; e < 18; ++e) {
        expected[e] = small.packed[e];
        expected[q + e] = small.packed[18 + e];
    }
    for (std::size_t e = 0; e < 36; ++e) expected[2 * q + e] = small.packed[36 + e];
    EXPECT_EQ(large.packed, expected);
    EXPECT_EQ(small.packed[9], w(-0.59)); // molecule 2 untouched
}
TOBRIX_FOR_EACH_IMPLEMENTATION(Electrolyte);
TOBRIX_FOR_EACH_IMPLEMENTATION(Main);

} // namespace
