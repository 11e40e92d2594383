#include "common/vector_isa.h"

#include <atomic>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace tobrix::isa {

namespace {

// 0 until the first call asks; constant-initialised, so nothing runs at load time.
std::atomic<int> g_selected{0};

} // namespace

bool cpu_has_avx2() noexcept {
#if defined(__x86_64__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    if (!(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
    // The operating system must save the SSE and AVX register state (XCR0 bits 1 and 2).
    unsigned xcr0_lo = 0, xcr0_hi = 0;
    asm volatile("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0));
    if ((xcr0_lo & 0x6) != 0x6) return false;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid_count(7, 0, a, b, c, d);
    return (b & bit_AVX2) != 0;
#else
    return false;
#endif
}

Isa selected() noexcept {
    const int known = g_selected.load(std::memory_order_relaxed);
    if (known != 0) return static_cast<Isa>(known);
    const Isa found = cpu_has_avx2() ? Isa::avx2 : Isa::sse2;
    g_selected.store(static_cast<int>(found), std::memory_order_relaxed);
    return found;
}

Isa force(Isa isa) noexcept {
    const Isa in_force = isa == Isa::avx2 && !cpu_has_avx2() ? Isa::sse2 : isa;
    g_selected.store(static_cast<int>(in_force), std::memory_order_relaxed);
    return in_force;
}

} // namespace tobrix::isa
