// Choices between two words that compile to arithmetic, not to branches. With parameter values
// given or missing at random, a mispredicted branch costs more than the whole step that the
// choice is part of, so the hot loops make their per-word choices with these.
#pragma once

#include <cstdint>

#include "host/host.h"

namespace tobrix::host {

// `yes` when take holds, else `no`. The mask is hidden from the optimiser, which would otherwise
// see through it and turn the choice back into a branch (loading `yes` only when it is taken).
inline Word choose(bool take, Word yes, Word no) noexcept {
    const auto y = static_cast<std::uint64_t>(yes), n = static_cast<std::uint64_t>(no);
    std::uint64_t mask = 0 - static_cast<std::uint64_t>(take);
    asm("" : "+r"(mask));
    return static_cast<Word>(n ^ ((n ^ y) & mask));
}

// The word holds 0.0 or -0.0 (a NaN does not), tested on its bits.
inline bool is_zero(Word w) noexcept {
    return (static_cast<std::uint64_t>(w) << 1) == 0;
}

} // namespace tobrix::host
