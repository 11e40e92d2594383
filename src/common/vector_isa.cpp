#include "common/vector_isa.h"

#include <atomic>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace tobrix::isa {

namespace {

// 0 until the first call asks; constant-initialised, so nothing runs at load time.
std::atomic<int> g_selected{0};

// CPUID leaf 1, ECX: the operating system has turned on XSAVE (so XGETBV may run), and AVX.
constexpr unsigned kOsxsave = 1u << 27, kAvx = 1u << 28;
// CPUID leaf 7, EBX.
constexpr unsigned kAvx2 = 1u << 5;
// XCR0 bits 1 and 2: the SSE and the AVX register state.
constexpr unsigned kSseAndAvxState = 0x6;

#if defined(__x86_64__)
static_assert(kOsxsave == bit_OSXSAVE && kAvx == bit_AVX && kAvx2 == bit_AVX2);
#endif

} // namespace

bool avx2_usable(const CpuWords& words) noexcept {
    if (words.max_leaf < 1) return false;
    if (!(words.leaf1_ecx & kOsxsave) || !(words.leaf1_ecx & kAvx)) return false;
    if ((words.xcr0 & kSseAndAvxState) != kSseAndAvxState) return false;
    if (words.max_leaf < 7) return false;
    return (words.leaf7_ebx & kAvx2) != 0;
}

bool cpu_has_avx2() noexcept {
#if defined(__x86_64__)
    CpuWords words{static_cast<unsigned>(__get_cpuid_max(0, nullptr)), 0, 0, 0};
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (words.max_leaf >= 1) {
        __cpuid(1, a, b, c, d);
        words.leaf1_ecx = c;
    }
    // XGETBV faults unless the operating system has turned on XSAVE.
    if (words.leaf1_ecx & kOsxsave) {
        unsigned xcr0_lo = 0, xcr0_hi = 0;
        asm volatile("xgetbv" : "=a"(xcr0_lo), "=d"(xcr0_hi) : "c"(0));
        words.xcr0 = xcr0_lo;
    }
    if (words.max_leaf >= 7) {
        __cpuid_count(7, 0, a, b, c, d);
        words.leaf7_ebx = b;
    }
    return avx2_usable(words);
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
