/*
 * Turns an optional double into text, settling missing, NaN and infinity first so that
 * std::to_chars only writes finite numbers.
 */
#include "engine/number_text.h"

#include <charconv>
#include <cmath>

namespace tobrix::engine {

std::string number_text(const Value& v) {
    if (!v) return "missing";
    if (std::isnan(*v)) return "nan";
    if (std::isinf(*v)) return *v > 0 ? "inf" : "-inf";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, *v);
    return std::string(buf, r.ptr);
}

} // namespace tobrix::engine
