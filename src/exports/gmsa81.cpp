/*
 * Runs gmsa81 in a scope covering its square root and comparisons.
 */
#include "models/gmsa81.h"
#include "exports/fp_scope.h"
#include "tobrix/tobrix.h"

TOBRIX_API void TOBRIX_GMSA81(const int64_t* s) noexcept {
    const tobrix::exports::FpScope scope;
    tobrix::models::gmsa81(s);
}
