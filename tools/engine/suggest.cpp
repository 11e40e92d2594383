/*
 * Finds the accepted name nearest to a mistyped one and words it as a hint; no match gives an
 * empty string all the way out, so the hint can be appended without a test.
 */
#include "engine/suggest.h"

#include <algorithm>
#include <cctype>

namespace tobrix::engine {

namespace {

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Levenshtein distance over one row; the names compared are short.
std::size_t distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The previous row's value, saved before it is overwritten because the next column
            // needs it as its diagonal.
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                               diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

std::string closest(std::string_view typed, const std::vector<std::string>& candidates) {
    // Names longer than any candidate by far are not typos of one.
    if (typed.empty() || typed.size() > 64) return "";
    // A typed name of 5 characters allows 1 edit, 7 allow 2, and 9 or more allow 3.
    const std::size_t limit = std::clamp<std::size_t>(typed.size() / 3, 1, 3);
    std::string best;
    std::size_t best_distance = limit + 1;
    for (const std::string& c : candidates) {
        const std::size_t d = distance(typed, c);
        // Strictly less, so the first of equally near candidates wins.
        if (d < best_distance) {
            best_distance = d;
            best = c;
        }
    }
    return best;
}

std::string did_you_mean(std::string_view typed, const std::vector<std::string>& candidates) {
    const std::string c = closest(typed, candidates);
    return c.empty() ? "" : " (did you mean \"" + c + "\"?)";
}

} // namespace tobrix::engine
