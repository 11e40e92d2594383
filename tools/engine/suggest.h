// "did you mean" for a name the user mistyped: the closest of the names that would have been
// accepted, when it is close enough to be the one meant.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tobrix::engine {

// The candidate nearest to `typed` by edit distance (letter case ignored), or "" when none is
// within a third of its length (at least 1, at most 3 edits).
std::string closest(std::string_view typed, const std::vector<std::string>& candidates);

// " (did you mean \"X\"?)" for the closest candidate, or "".
std::string did_you_mean(std::string_view typed, const std::vector<std::string>& candidates);

} // namespace tobrix::engine
