// VAQ003: every missing word of the target block (slot 448, p = 0) takes its component's
// default from slot 438.
#include <cmath>

#include "host_words.h"
#include "reference.h"

namespace tobrix::reference {

void vaq003(const std::int64_t* s) noexcept {
    const std::int64_t sets = *s;
    const std::int64_t n = component_count();
    const double m = missing_value_marker();
    if (sets <= 0) return;
    for (std::int64_t set = 0; set < sets; ++set)
        for (std::int64_t k = 0; k < n; ++k) {
            const std::int64_t e = 2 * n * set + 2 * k;
            if (std::fabs(real(448, e)) == m) element(448, e) = element(438, k);
        }
}

} // namespace tobrix::reference
