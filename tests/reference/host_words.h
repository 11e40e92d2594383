// The host's words as the reference reads and writes them: element e of the block in slot k is
// store word KEL_IPOFF1[k] + e; reals are the words' bits.
#pragma once

#include <bit>
#include <cstdint>

#include "host/symbols.h"

namespace tobrix::reference {

using Word = std::int64_t;

inline double real_of(Word w) {
    return std::bit_cast<double>(w);
}
inline Word word_of(double v) {
    return std::bit_cast<Word>(v);
}

inline Word& element(std::int64_t slot, std::int64_t e) {
    return KEL_PLEX[KEL_IPOFF1[slot] + e];
}
inline double real(std::int64_t slot, std::int64_t e) {
    return real_of(element(slot, e));
}
inline void set_real(std::int64_t slot, std::int64_t e, double v) {
    element(slot, e) = word_of(v);
}

inline std::int64_t component_count() {
    return KEL_NCOMP[0];
}
inline double missing_value_marker() {
    return real_of(KEL_RGLOB[0]);
}
inline double tolerance() {
    return real_of(KEL_RGLOB[1]);
}
inline std::int64_t mode_word() {
    return KEL_GLOBAL[29];
}

} // namespace tobrix::reference
