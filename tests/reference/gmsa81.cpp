// GMSA81: three physical constants into the sibling's blocks, per-component defaults, two pair
// matrices made symmetric.
#include <cmath>
#include <initializer_list>

#include "host_words.h"
#include "reference.h"

namespace tobrix::reference {

void gmsa81(const std::int64_t* s) noexcept {
    // 1. The constants, on every call.
    HOLVEN_MSDIEL[0] = word_of(8.841941281728557e-12);
    HOLVEN_MSDIEL[1] = word_of(1.6021e-19 / std::sqrt(8.841941281728557e-12 * 1.38054e-23));
    HOLVEN_FRENE[0] = word_of(3.153384098428013e+23);
    // 2. S.
    const std::int64_t sets = *s;
    if (sets <= 0) return;
    const std::int64_t n = component_count();
    const double m = missing_value_marker();
    // 3. Every data set and component.
    for (std::int64_t set = 0; set < sets; ++set)
        for (std::int64_t i = 0; i < n; ++i) {
            const double z = real(13, i);
            const std::int64_t e = n * set + i;
            if (real(212, e) == m) set_real(212, e, 2e-10);
            // The library leaves the word missing when the source is missing too (doubling the
            // marker would give a value that passes for a given one); so does the reference.
            if (real(213, e) == m && real(364, i) != m) set_real(213, e, 2.0 * real(364, i));
            if (real(206, e) == m) set_real(206, e, z > 0.0 ? 3e-12 : 0.0);
            if (z == 0.0 && real(205, 5 * e) == m) set_real(205, 5 * e, 1.0);
            for (std::int64_t j = 0; j < n; ++j)
                for (const std::int64_t slot : {204, 207}) {
                    Word& a = element(slot, n * n * set + n * j + i);
                    Word& b = element(slot, n * n * set + n * i + j);
                    Word v = real_of(a) == m ? b : a;
                    if (real_of(v) == m) v = word_of(0.0);
                    a = v;
                    b = v;
                }
        }
}

} // namespace tobrix::reference
