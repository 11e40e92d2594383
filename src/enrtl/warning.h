// Issuing one three-line parameter warning.
//
// A site is one warning a routine can issue: its routine identifier, message class, message
// number and template, all constants of the library whose addresses go to the host's gate.
// issue_warning asks the gate; only when it answers non-zero are lines 1 to 3 of the message
// buffer rendered and the printer called with 3. Lines 4 to 10 are never touched, and nothing
// the warning does changes a parameter value.
#pragma once

#include <bit>
#include <cstdint>

#include "enrtl/templates.h"
#include "host/host.h"

namespace tobrix::enrtl {

// Eight characters as a host word holds them, in memory order.
constexpr host::Word identifier_word(const char (&text)[9]) noexcept {
    std::uint64_t w = 0;
    for (int b = 0; b < 8; ++b) {
        const int shift = std::endian::native == std::endian::little ? 8 * b : 8 * (7 - b);
        w |= std::uint64_t{static_cast<unsigned char>(text[b])} << shift;
    }
    return static_cast<host::Word>(w);
}

struct Site {
    const host::Word* ident; // two words, 16 characters
    std::int64_t cls;
    std::int64_t number;
    Template layout;
};

// The components a warning names, in the order of its template's ID items.
struct Subjects {
    std::int64_t component[4];
    int count;
};

// site: the warning; who: the components whose IDs it shows; set: the data set number (from
// 1), shown by the templates that have SET; value: the value it is about.
void issue_warning(const Site& site, const Subjects& who, std::int64_t set, double value) noexcept;

} // namespace tobrix::enrtl
