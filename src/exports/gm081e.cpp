/*
 * Runs gm081e under a scope that ends only after it returns.
 */
#include "enrtl/gm081e.h"
#include "exports/fp_scope.h"
#include "tobrix/tobrix.h"

TOBRIX_API void TOBRIX_GM081E(const int64_t* s) noexcept {
    const tobrix::exports::FpScope scope;
    tobrix::enrtl::gm081e(s);
}
