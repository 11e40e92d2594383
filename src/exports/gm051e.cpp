/*
 * Keeps the scope alive across gm051e, restoring the caller's floating-point environment
 * afterwards.
 */
#include "enrtl/gm051e.h"
#include "exports/fp_scope.h"
#include "tobrix/tobrix.h"

TOBRIX_API void TOBRIX_GM051E(const int64_t* s) noexcept {
    const tobrix::exports::FpScope scope;
    tobrix::enrtl::gm051e(s);
}
