// A small host: lays out three components and a VAQ003 block with missing values, calls the
// library and prints what changed.
#include <cstdio>

#include "tobrix/tobrix.h"
#include "tobrix_emu/emulator.h"

namespace emu = tobrix::emu;

int main() {
    emu::reset();
    emu::set_components({{"H2O", 0.0}, {"NA+", 1.0}, {"CL-", -1.0}});
    const double m = emu::marker();
    emu::layout_reals(438, {1.5, 2.5, 3.5});
    // Two words per component, data set by data set; the first words at elements 0, 4 and 10 hold
    // the marker in either sign, and the 9.0 words fill the second places.
    emu::layout_reals(448, {m, 9.0, 0.75, 9.0, -m, 9.0, 0.25, 9.0, 1.25, 9.0, m, 9.0});
    const auto before = emu::reals(448);
    const std::int64_t sets = 2;
    TOBRIX_VAQ003(&sets);
    const auto after = emu::reals(448);
    std::printf("TOBRIX_VAQ003, 3 components, 2 data sets:\n");
    // Steps from one two-word record to the next at six words per data set, so element 8 is data
    // set 2, component 1.
    for (std::size_t e = 0; e < after.size(); e += 2)
        std::printf("  slot 448 element %2zu  data set %zu  component %zu: %-8g -> %g%s\n", e,
                    e / 6 + 1, e / 2 % 3, before[e], after[e],
                    before[e] == after[e] ? "  (given, kept)" : "  (missing, default filled)");

    // With two of each kind, r1 and r2 are 2 x 2 x 2 = 8 and r3 is 2 x 1 x 2 = 4.
    const std::int64_t mode = 2, i = 1, j = 2, k = 2, nm = 2, nc = 2, na = 2, r1 = 8, r2 = 8,
                       r3 = 4;
    std::int64_t position = -1;
    TOBRIX_STORE2(&mode, &i, &j, &k, &position, &nm, &nc, &na, &r1, &r2, &r3);
    std::printf("TOBRIX_STORE2: cations 2 and 1 around anion 2 (NM = NC = NA = 2) lie at %lld\n",
                static_cast<long long>(position));
    return 0;
}
