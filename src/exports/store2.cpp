/*
 * Forwards all eleven pointers unchanged to store2. No FpScope is opened, so the call runs in the
 * caller's floating-point environment.
 */
#include "enrtl/store2.h"
#include "exports/fp_scope.h"
#include "tobrix/tobrix.h"

TOBRIX_API void TOBRIX_STORE2(const int64_t* mode, const int64_t* i, const int64_t* j,
                              const int64_t* k, int64_t* result, const int64_t* nm,
                              const int64_t* nc, const int64_t* na, const int64_t* r1,
                              const int64_t* r2, const int64_t* r3) noexcept {
    tobrix::enrtl::store2(mode, i, j, k, result, nm, nc, na, r1, r2, r3);
}
