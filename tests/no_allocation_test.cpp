// A call of any routine allocates nothing on the heap, warnings included.
//
// This program replaces the C allocator's entry points, so every allocation in the process goes
// through them: the library's own, and any through the C++ runtime (operator new ends in malloc).
// They count while a routine runs. The emulator records nothing during the calls, so whatever
// is counted was allocated by the library.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <memory>
#include <ostream>
#include <string>

#include "host_states.h"
#include "tobrix/tobrix.h"
#include "tobrix_emu/emulator.h"

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* counted(void* p) {
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    return p;
}

} // namespace

extern "C" {
void* malloc(std::size_t n) {
    return counted(__libc_malloc(n));
}
void* calloc(std::size_t n, std::size_t size) {
    return counted(__libc_calloc(n, size));
}
void* realloc(void* p, std::size_t n) {
    return counted(__libc_realloc(p, n));
}
void* memalign(std::size_t align, std::size_t n) {
    return counted(__libc_memalign(align, n));
}
void* aligned_alloc(std::size_t align, std::size_t n) {
    return counted(__libc_memalign(align, n));
}
int posix_memalign(void** out, std::size_t align, std::size_t n) {
    *out = counted(__libc_memalign(align, n));
    return *out ? 0 : 12; // ENOMEM
}
void free(void* p) {
    __libc_free(p);
}
}

namespace tobrix::bench {
void PrintTo(const HostCase& c, std::ostream* os) {
    *os << c.name;
}
} // namespace tobrix::bench

namespace {

namespace emu = tobrix::emu;
namespace tb = tobrix::bench;

// Heap allocations made while f runs.
template <class F> long allocations_in(F&& f) {
    allocations = 0;
    counting = true;
    f();
    counting = false;
    return allocations.load();
}

TEST(NoAllocation, TheCounterSeesAllocations) {
    EXPECT_GE(allocations_in([] { std::make_unique<std::string>(100, 'x').reset(); }), 1);
    EXPECT_GE(allocations_in([] {
                  void* p = std::malloc(8);
                  std::free(p);
              }),
              1);
}

class EveryRoutine : public ::testing::TestWithParam<tb::HostCase> {};

// A host state in which every electrolyte pair draws both its warnings (every value negative,
// a negative tolerance), with the gate answering 1, so the renderer runs for every template.
TEST_P(EveryRoutine, CallAllocatesNothing) {
    const tb::HostCase& c = GetParam();
    emu::reset();
    emu::set_recording(false);
    c.lay_out(12, 2);
    for (const tb::StoreRange& r : tb::laid_out_blocks())
        for (std::int64_t e = r.offset; e < r.offset + r.words; ++e) {
            const double v = std::bit_cast<double>(emu::store()[e]);
            if (std::isfinite(v) && v > 0) emu::store()[e] = std::bit_cast<emu::Word>(-v);
        }
    emu::set_tolerance(-1.0);
    long asked = 0;
    emu::set_gate([&asked](const emu::GateCall&) -> emu::Word {
        ++asked;
        return 1;
    });
    const std::int64_t s = 2;
    EXPECT_EQ(allocations_in([&] { c.routine(&s); }), 0);
    if (c.warns) {
        EXPECT_GT(asked, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Routines, EveryRoutine,
                         ::testing::ValuesIn(tb::host_cases().begin(), tb::host_cases().end()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NoAllocation, PositionFunction) {
    const std::int64_t mode = 1, i = 2, j = 1, k = 1, nm = 1, nc = 2, na = 2, r1 = 4, r3 = 4;
    std::int64_t result = -1;
    EXPECT_EQ(allocations_in(
                  [&] { TOBRIX_STORE2(&mode, &i, &j, &k, &result, &nm, &nc, &na, &r1, &r1, &r3); }),
              0);
    EXPECT_EQ(result, 12);
}

} // namespace
