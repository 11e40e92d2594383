// Issuing one three-line parameter warning: the gate, the rendering into lines 1 to 3 of the
// message buffer, the printer.
#pragma once

#include <cstdint>

#include "host_words.h"

namespace tobrix::reference {

// One warning a routine can issue. The identifier, class and number are the routine's constants;
// their addresses go to the gate.
struct Site {
    const Word* ident; // two words
    const std::int64_t* cls;
    const std::int64_t* number;
    int template_id; // 1 to 14
};

// What fills a template's items: the components shown as ID1 to ID4, in the template's order,
// the data set number (from 1) and the value.
struct Items {
    std::int64_t id[4];
    std::int64_t set;
    double value;
};

// Asks the gate; when it answers non-zero, renders the site's template into lines 1 to 3 of the
// buffer and has the host print 3 lines.
void offer_warning(const Site& site, const Items& items);

// Eight characters as a word holds them, in memory order.
Word characters_word(const char (&text)[9]);

} // namespace tobrix::reference
