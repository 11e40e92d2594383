/*
 * Runs vaq003 with the caller's floating-point environment set aside until return.
 */
#include "models/vaq003.h"
#include "exports/fp_scope.h"
#include "tobrix/tobrix.h"

TOBRIX_API void TOBRIX_VAQ003(const int64_t* s) noexcept {
    const tobrix::exports::FpScope scope;
    tobrix::models::vaq003(s);
}
