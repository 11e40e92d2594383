#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "implementations.h"
#include "model_support.h"

using namespace tobrix::test;

namespace {

struct SetupRoutine {
    const char* name;
    RoutineOf routine;
    emu::Word mode;
};
const SetupRoutine kSetups[] = {{"GM05RK", &Implementation::gm05rk, 0},
                                {"GM05SR", &Implementation::gm05sr, 2}};

class Gm05Setup : public EachImplementation {};

// Store words where the sections of one call start: slots 13, 28, 1451.
struct Sections {
    std::int64_t charge, three, one;
};

// N = 4 and the three blocks; the other settings as reset() leaves them.
void host() {
    emu::reset();
    emu::set_component_count(4);
    emu::layout(13, 64);
    emu::layout(28, 64);
    emu::layout(1451, 64);
}

std::vector<Sections> logged() {
    std::vector<Sections> out;
    for (const emu::Gm05Call& c : emu::gm05_calls())
        out.push_back(
            {emu::store_index(c.charge), emu::store_index(c.three), emu::store_index(c.one)});
    return out;
}

Sections at(std::int64_t charge, std::int64_t three, std::int64_t one) {
    return {emu::offset(13) + charge, emu::offset(28) + three, emu::offset(1451) + one};
}

void expect_sections(const std::vector<Sections>& got, const std::vector<Sections>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].charge, want[k].charge) << "call " << k + 1;
        EXPECT_EQ(got[k].three, want[k].three) << "call " << k + 1;
        EXPECT_EQ(got[k].one, want[k].one) << "call " << k + 1;
    }
}

// S = 3, N = 4: one call per data set, sections stepped by N, 3N and N words; every call gets
// the routine's own mode cell holding its mode and the host's own count cell. Nothing in the
// host changes.
TEST_P(Gm05Setup, OneCallPerDataSet) {
    const emu::Word* cells[2] = {};
    for (int r = 0; r < 2; ++r) {
        const SetupRoutine& t = kSetups[r];
        SCOPED_TRACE(t.name);
        host();
        run_unchanged(impl().*t.routine, 3);
        expect_sections(logged(), {at(0, 0, 0), at(4, 12, 4), at(8, 24, 8)});
        for (const emu::Gm05Call& c : emu::gm05_calls()) {
            EXPECT_EQ(c.mode, t.mode);
            EXPECT_EQ(c.mode_address, emu::gm05_calls()[0].mode_address);
            EXPECT_EQ(c.n_address, emu::component_count_cell());
            EXPECT_EQ(emu::store_index(c.mode_address), -1);
        }
        cells[r] = emu::gm05_calls()[0].mode_address;
    }
    EXPECT_NE(cells[0], cells[1]) << "the two routines share a mode cell";
}

// The sibling changes N between calls; each data set's sections follow the N of the moment.
TEST_P(Gm05Setup, CountReReadBeforeEveryDataSet) {
    for (const SetupRoutine& t : kSetups) {
        SCOPED_TRACE(t.name);
        host();
        emu::set_gm05_hook([](const emu::Gm05Call&) {
            const std::size_t calls = emu::gm05_calls().size();
            emu::set_component_count(calls == 1 ? 2 : 5);
        });
        const std::int64_t s = 3;
        (impl().*t.routine)(&s);
        expect_sections(logged(), {at(0, 0, 0), at(2, 6, 2), at(10, 30, 10)});
    }
}

// N <= 0 is not tested: the calls are made with every section at its block's first word.
TEST_P(Gm05Setup, NoComponents) {
    for (const SetupRoutine& t : kSetups) {
        for (std::int64_t n : {0, -3}) {
            SCOPED_TRACE(testing::Message() << t.name << ", N = " << n);
            host();
            emu::set_component_count(n);
            run_unchanged(impl().*t.routine, 3);
            expect_sections(logged(), {at(0, 0, 0), at(0, 0, 0), at(0, 0, 0)});
        }
    }
}

TEST_P(Gm05Setup, NoCalls) {
    for (const SetupRoutine& t : kSetups) {
        SCOPED_TRACE(t.name);
        for (std::int64_t s : {std::int64_t{0}, std::int64_t{-1}, kMostNegative}) {
            host();
            run_unchanged(impl().*t.routine, s);
            EXPECT_TRUE(emu::gm05_calls().empty()) << "S = " << s;
        }
        host();
        emu::set_mode(100);
        run_unchanged(impl().*t.routine, 3);
        EXPECT_TRUE(emu::gm05_calls().empty()) << "mode 100";
    }
}

TOBRIX_FOR_EACH_IMPLEMENTATION(Gm05Setup);

} // namespace
