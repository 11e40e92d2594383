/*
 * Wraps the gm18a model so its arithmetic ignores the caller's rounding mode.
 */
#include "models/gm18a.h"
#include "exports/fp_scope.h"
#include "tobrix/tobrix.h"

TOBRIX_API void TOBRIX_GM18A(const int64_t* s) noexcept {
    const tobrix::exports::FpScope scope;
    tobrix::models::gm18a(s);
}
