/*
 * Fills in missing first words of the target block from per-component defaults, one data set after
 * another, with the component count and marker fetched once before the loops.
 */
#include "models/vaq003.h"

#include <cmath>

#include "common/wrapping.h"
#include "host/host.h"
#include "host/slots.h"

namespace tobrix::models {

void vaq003(const std::int64_t* s) noexcept {
    const std::int64_t sets = *s;
    const host::Block target = host::block(host::slot::vaq003_target);
    const host::Block defaults = host::block(host::slot::vaq003_defaults);
    const std::int64_t n = host::component_count();
    const double marker = host::marker();
    if (sets <= 0) return;
    for (std::int64_t set = 0; set < sets; ++set) {
        // With n = 3, set 1 starts at element 6 and its component k = 2 sits at element 10.
        const std::int64_t first = wrap::mul(wrap::mul(2, n), set);
        for (std::int64_t k = 0; k < n; ++k) {
            const std::int64_t e = wrap::add(first, wrap::mul(2, k));
            // -M counts as missing too; a NaN never does.
            if (std::fabs(target.real(e)) == marker) target.set_word(e, defaults.word(k));
        }
    }
}

} // namespace tobrix::models
