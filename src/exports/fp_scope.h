// Every exported routine that does floating-point work runs inside an FpScope. Hosts may run
// with floating-point traps unmasked, and NaN parameters are legal input whose ordered
// comparisons raise "invalid". The scope masks all exceptions, selects round-to-nearest for the
// routine's arithmetic, and puts the caller's environment (rounding, masks and flags) back on the
// way out. A host built for fast arithmetic may flush subnormals to zero; inside the scope they
// are kept, so that the results do not depend on it (a flushed subnormal would count as zero).
#pragma once

#if defined(__x86_64__)
#include <xmmintrin.h>
#else
#include <cfenv>
#endif

namespace tobrix::exports {

#if defined(__x86_64__)

// On x86-64 all of the library's arithmetic is SSE: it never touches the x87 unit, whose control
// and status words therefore stay as the caller left them. Only MXCSR is switched, and restored
// whole on the way out, which also drops the flags the routine raised. Two register moves instead
// of saving and reloading the whole environment, the largest part of a small call.
class FpScope {
  public:
    FpScope() noexcept : saved_(_mm_getcsr()) {
        _mm_setcsr((saved_ | kAllMasked) & ~(kRoundingBits | kFlags | kFlush));
    }
    ~FpScope() { _mm_setcsr(saved_); }
    FpScope(const FpScope&) = delete;
    FpScope& operator=(const FpScope&) = delete;

  private:
    static constexpr unsigned kFlags = 0x003f;        // exception flags
    static constexpr unsigned kAllMasked = 0x1f80;    // every exception masked
    static constexpr unsigned kRoundingBits = 0x6000; // 00: round to nearest
    static constexpr unsigned kFlush = 0x8040;        // flush-to-zero, denormals-are-zero
    unsigned saved_;
};

#else

class FpScope {
  public:
    FpScope() noexcept {
        std::feholdexcept(&saved_);
        std::fesetround(FE_TONEAREST);
    }
    ~FpScope() { std::fesetenv(&saved_); }
    FpScope(const FpScope&) = delete;
    FpScope& operator=(const FpScope&) = delete;

  private:
    std::fenv_t saved_;
};

#endif

} // namespace tobrix::exports
