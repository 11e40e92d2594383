// Every exported routine that does floating-point work runs inside an FpScope. Hosts may run
// with floating-point traps unmasked, and NaN parameters are legal input whose ordered
// comparisons raise "invalid". The scope masks all exceptions, selects round-to-nearest for the
// routine's arithmetic, and puts the caller's environment (rounding, masks and flags) back on the
// way out.
#pragma once

#include <cfenv>

namespace tobrix::exports {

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

} // namespace tobrix::exports
