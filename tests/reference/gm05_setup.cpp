// GM05RK and GM05SR: each data set's sections of three blocks to the sibling's QANDU_GM05BB.
#include "host_words.h"
#include "reference.h"

namespace tobrix::reference {

namespace {

// One mode cell per routine; the sibling receives its address.
std::int64_t gm05rk_mode_cell = 0;
std::int64_t gm05sr_mode_cell = 0;

void setup(const std::int64_t* s, std::int64_t* mode_cell, std::int64_t mode) {
    // 1. Mode word 100: nothing at all.
    if (mode_word() == 100) return;
    // 2. The mode cell.
    *mode_cell = mode;
    // 3. S.
    const std::int64_t sets = *s;
    if (sets <= 0) return;
    // 4. One call per data set s = 1..S, with N read before each; with N <= 0 every section
    // starts at its block's first word.
    for (std::int64_t set = 1; set <= sets; ++set) {
        const std::int64_t n = component_count();
        const std::int64_t first = n > 0 ? (set - 1) * n : 0;
        const Word* charge = &element(13, first);
        const Word* three = &element(28, 3 * first);
        const Word* one = &element(1451, first);
        QANDU_GM05BB(mode_cell, &KEL_NCOMP[0], reinterpret_cast<const double*>(charge),
                     reinterpret_cast<const double*>(three), reinterpret_cast<const double*>(one));
    }
}

} // namespace

void gm05rk(const std::int64_t* s) noexcept {
    setup(s, &gm05rk_mode_cell, 0);
}

void gm05sr(const std::int64_t* s) noexcept {
    setup(s, &gm05sr_mode_cell, 2);
}

} // namespace tobrix::reference
