// GM18A: five five-coefficient pair blocks made symmetric, with an estimate of missing
// ion-pair coefficients.
#include "host_words.h"
#include "reference.h"

namespace tobrix::reference {

namespace {

constexpr std::int64_t kPairSlots[5] = {166, 167, 168, 169, 171}; // in the rule's order

bool is_zero(Word w) {
    return real_of(w) == 0.0;
}

} // namespace

void gm18a(const std::int64_t* s) noexcept {
    const std::int64_t sets = *s;
    if (sets <= 0) return;
    const std::int64_t mode = mode_word();
    const std::int64_t n = component_count();
    const double m = missing_value_marker();
    const double tol = tolerance();
    const auto X = [n](std::int64_t slot, std::int64_t set, std::int64_t p, std::int64_t q,
                       std::int64_t c) -> Word& {
        // p runs faster than q: with n = 3, coefficient 4 of (0, 2) in data set 1 is element 45 +
        // 30 + 0 + 4 = 79.
        return element(slot, 5 * n * n * set + 5 * n * q + 5 * p + c);
    };
    for (std::int64_t set = 0; set < sets; ++set)
        for (std::int64_t i = 0; i < n; ++i)
            for (std::int64_t j = i; j < n; ++j) {
                // Estimate, in every mode.
                if (real_of(X(166, set, i, j, 0)) == m && real_of(X(166, set, j, i, 0)) == m) {
                    // Cleared first, so that a pair without an estimate ends at zero; in mode 100
                    // no later step would remove the marker.
                    X(166, set, i, j, 0) = word_of(0.0);
                    const double zz = real(13, i) * real(13, j);
                    const double ai = real(165, i), aj = real(165, j), bi = real(170, i),
                                 bj = real(170, j);
                    // The library makes no estimate from a missing input (the marker would pass
                    // for a value); nor does the reference.
                    const bool inputs = ai != m && aj != m && bi != m && bj != m;
                    // With a tolerance of 0.001, charges +1 and -1 give -1 and pass; a neutral
                    // partner gives 0 and does not.
                    if (!(zz > -tol) && inputs) {
                        // For ai + aj = 0.1 and bi * bj = 0.2 this is about 0.555, split into
                        // about 0.1665 for slot 166 and 0.3885 for slot 167.
                        const double est =
                            ((ai + aj) + bi * bj) * 1.350000023841858 + 0.15000000596046448;
                        X(166, set, i, j, 0) = word_of(0.3 * est);
                        // Replaces whatever slot 167 held at (i, j), with no test for a given
                        // value.
                        X(167, set, i, j, 0) = word_of(0.7 * est);
                    }
                }
                // Fill, then mirror.
                for (std::int64_t c = 0; c < 5; ++c) {
                    if (mode != 100)
                        for (const std::int64_t slot : kPairSlots) {
                            Word x = X(slot, set, i, j, c), y = X(slot, set, j, i, c);
                            // (j, i) can still hold the marker after the estimate step. Left in
                            // place, it would count as non-zero and replace a zero at (i, j).
                            if (slot == 166 && c == 0) {
                                if (real_of(x) == m) x = word_of(0.0);
                                if (real_of(y) == m) y = word_of(0.0);
                            }
                            X(slot, set, i, j, c) = is_zero(x) && !is_zero(y) ? y : x;
                        }
                    // Runs in every mode and carries the estimate to (j, i).
                    for (const std::int64_t slot : kPairSlots)
                        X(slot, set, j, i, c) = X(slot, set, i, j, c);
                }
            }
}

} // namespace tobrix::reference
