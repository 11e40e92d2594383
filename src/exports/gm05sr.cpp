#include "enrtl/gm05_setup.h"
#include "tobrix/tobrix.h"

// No FpScope: the routine does no floating-point work, and the sibling it calls runs in the
// caller's floating-point environment, its flags reaching the caller.
TOBRIX_API void TOBRIX_GM05SR(const int64_t* s) noexcept {
    tobrix::enrtl::gm05sr(s);
}
