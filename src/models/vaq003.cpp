#include "models/vaq003.h"

#include <cmath>

#include "host/host.h"

namespace tobrix::models {

void vaq003(const std::int64_t* s) noexcept {
    const std::int64_t sets = *s;
    const host::Block target = host::block(448);
    const host::Block defaults = host::block(438);
    const std::int64_t n = host::component_count();
    const double marker = host::marker();
    if (sets <= 0) return;
    for (std::int64_t set = 0; set < sets; ++set) {
        const std::int64_t first = 2 * n * set;
        for (std::int64_t k = 0; k < n; ++k) {
            const double x = target.real(first + 2 * k);
            // -M counts as missing too; a NaN never does.
            if (std::fabs(x) == marker) target.set_word(first + 2 * k, defaults.word(k));
        }
    }
}

} // namespace tobrix::models
