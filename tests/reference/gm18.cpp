// GM18: six five-coefficient pair blocks made symmetric, five triple blocks completed.
#include "host_words.h"
#include "reference.h"

namespace tobrix::reference {

namespace {

constexpr std::int64_t kPairSlots[6] = {188, 189, 190, 191, 194, 192}; // in the rule's order
constexpr std::int64_t kTripleSlots[5] = {193, 778, 779, 780, 781};

// Compares as a real, so the word for -0.0 counts as zero although its bits are not all clear.
bool is_zero(Word w) {
    return real_of(w) == 0.0;
}

} // namespace

void gm18(const std::int64_t* s) noexcept {
    const std::int64_t sets = *s;
    if (sets <= 0) return;
    const std::int64_t mode = mode_word();
    const std::int64_t n = component_count();
    if (n <= 0) return;
    const double m = missing_value_marker();
    // X(p, q, c) of data set s; T(x, y, z) of data set s.
    const auto X = [n](std::int64_t slot, std::int64_t set, std::int64_t p, std::int64_t q,
                       std::int64_t c) -> Word& {
        return element(slot, 5 * n * n * set + 5 * n * q + 5 * p + c);
    };
    const auto T = [n](std::int64_t slot, std::int64_t set, std::int64_t x, std::int64_t y,
                       std::int64_t z) -> Word& {
        return element(slot, n * n * n * set + x + n * y + n * n * z);
    };
    for (std::int64_t set = 0; set < sets; ++set) {
        // Pair step.
        for (std::int64_t i = 0; i + 1 < n; ++i)
            for (std::int64_t j = i + 1; j < n; ++j)
                for (std::int64_t c = 0; c < 5; ++c) {
                    // Mode 100 skips only this fill. The mirror below and the triple step still
                    // run, so (i, j) then overwrites (j, i) even when (i, j) is zero.
                    if (mode != 100)
                        for (const std::int64_t slot : kPairSlots) {
                            Word x = X(slot, set, i, j, c), y = X(slot, set, j, i, c);
                            // Only in this case does the marker, or anything above it, count as
                            // zero. In the other slots and coefficients a marker at (i, j) is kept
                            // over a value given at (j, i).
                            if ((slot == 188 || slot == 194) && c == 0) {
                                if (real_of(x) >= m) x = word_of(0.0);
                                if (real_of(y) >= m) y = word_of(0.0);
                            }
                            // (i, j) wins unless it is zero: 0 and 0.3 give 0.3, while 0.2 and 0.3
                            // give 0.2.
                            X(slot, set, i, j, c) = is_zero(x) && !is_zero(y) ? y : x;
                        }
                    for (const std::int64_t slot : kPairSlots)
                        X(slot, set, j, i, c) = X(slot, set, i, j, c);
                }
        // Triple step.
        for (std::int64_t i = 0; i < n; ++i)
            for (std::int64_t j = i; j < n; ++j)
                for (std::int64_t k = j; k < n; ++k)
                    for (const std::int64_t slot : kTripleSlots) {
                        // The order of this list decides which value wins below. For i = j = k all
                        // six pointers are one word, so the count is 0 or 6 and nothing changes.
                        Word* at[6] = {&T(slot, set, k, i, j), &T(slot, set, k, j, i),
                                       &T(slot, set, i, j, k), &T(slot, set, i, k, j),
                                       &T(slot, set, j, i, k), &T(slot, set, j, k, i)};
                        int given = 0;
                        for (Word* p : at) given += is_zero(*p) ? 0 : 1;
                        // Six given values stay as they are, even when they differ.
                        if (given == 0 || given == 6) continue;
                        Word first = 0;
                        for (Word* p : at)
                            if (!is_zero(*p)) {
                                // With only (i, j, k) = 0.4 and (j, k, i) = 0.7 given, 0.4 goes to
                                // all six words and 0.7 is lost.
                                first = *p;
                                break;
                            }
                        for (Word* p : at) *p = first;
                    }
    }
}

} // namespace tobrix::reference
