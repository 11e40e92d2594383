// Packed pair-parameter positions. The arithmetic is 8-byte two's complement: it is done on the
// unsigned words, which wrap, so that any argument values give a result.
#include "reference.h"

namespace tobrix::reference {

namespace {
using U = std::uint64_t;
U u(std::int64_t v) {
    return static_cast<U>(v);
}
} // namespace

void store2(const std::int64_t* mode, const std::int64_t* i, const std::int64_t* j,
            const std::int64_t* k, std::int64_t* result, const std::int64_t* nm,
            const std::int64_t* nc, const std::int64_t* na, const std::int64_t* r1,
            const std::int64_t* r2, const std::int64_t* r3) noexcept {
    const std::int64_t m = *mode, I = *i, J = *j;
    U p;
    if (m == 1) {
        const std::int64_t K = *k, n = *na;
        const U w = n >= 1 ? u(n) * (u(n) - 1) : 0;
        p = u(*r1) + u(*r2) + u(*r3) + (u(J) - 1) * w + (u(K) - 1) * (u(n) - 1) + (u(I) - 1) -
            (I >= K ? 1 : 0);
    } else if (m == 2) {
        const std::int64_t K = *k, n = *nc;
        const U w = n >= 1 ? u(n) * (u(n) - 1) : 0;
        p = u(*r1) + u(*r2) + (u(J) - 1) * w + (u(K) - 1) * (u(n) - 1) + (u(I) - 1) -
            (I >= K ? 1 : 0);
    } else if (m == 3) {
        const std::int64_t K = *k;
        p = u(*r2) + ((u(K) - 1) * u(*nc) + (u(J) - 1)) * u(*na) + (u(I) - 1);
    } else if (m == 4) {
        const std::int64_t K = *k;
        p = ((u(K) - 1) * u(*nc) + (u(I) - 1)) * u(*na) + (u(J) - 1);
    } else {
        p = (u(I) - 1) * (u(*nm) - 1) + (u(J) - 1) - (J > I ? 1 : 0);
    }
    *result = static_cast<std::int64_t>(p);
}

} // namespace tobrix::reference
