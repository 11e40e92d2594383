// Typed access to the host's blocks and services for the rest of the library.
//
// Every host word is 8 bytes. Reals are read and written through std::bit_cast, and a word that
// must arrive unchanged is moved as an integer. The host guarantees that every offset and block
// is valid for its N components and S data sets, so nothing here checks them.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "host/symbols.h"

namespace tobrix::host {

using Word = std::int64_t;

inline double real_of(Word w) noexcept {
    return std::bit_cast<double>(w);
}
inline Word word_of(double v) noexcept {
    return std::bit_cast<Word>(v);
}

// A parameter block: element e lives at store word OFF + e, OFF taken from the offset table.
class Block {
  public:
    explicit Block(Word* base) noexcept : base_(base) {}

    double real(std::int64_t e) const noexcept { return real_of(base_[e]); }
    Word word(std::int64_t e) const noexcept { return base_[e]; }
    void set_real(std::int64_t e, double v) const noexcept { base_[e] = word_of(v); }
    void set_word(std::int64_t e, Word w) const noexcept { base_[e] = w; }
    Word* data() const noexcept { return base_; }

  private:
    Word* base_;
};

inline Block block(std::int64_t slot) noexcept {
    return Block(KEL_PLEX + KEL_IPOFF1[slot]);
}

inline std::int64_t component_count() noexcept {
    return KEL_NCOMP[0];
}
inline const std::int64_t* component_count_cell() noexcept {
    return &KEL_NCOMP[0];
}
// Number of the designated component, counting from 1.
inline std::int64_t designated_component() noexcept {
    return KEL_NCOMP[11];
}

inline double marker() noexcept {
    return real_of(KEL_RGLOB[0]);
}
inline double tolerance() noexcept {
    return real_of(KEL_RGLOB[1]);
}
inline std::int64_t mode_word() noexcept {
    return KEL_GLOBAL[29];
}
inline bool debug_switch(std::int64_t word) noexcept {
    return KEL_DBGOUT[word] != 0;
}

// The delimiter is the first byte of its word in memory order, as the characters of an ID are.
inline char delimiter() noexcept {
    return std::bit_cast<std::array<char, 8>>(KEL_ERRTWO[15])[0];
}

// Component x's ID: two words, four characters in the first four bytes of each.
struct ComponentId {
    Word first;
    Word second;
};

inline ComponentId component_id(std::int64_t x) noexcept {
    const Word* ids = KEL_PLEX + KEL_IPOFF4[1];
    return {ids[2 * x], ids[2 * x + 1]};
}

// The six packed-block size cells: NM, NC, NA, R1, R2, R3.
inline std::int64_t* size_cells() noexcept {
    return &WUXA_PPSCLR[62];
}

// Asks the message gate; the two KEL_GLOBAL words go as their own addresses.
bool gate(const Word ident[2], const std::int64_t* cls, const std::int64_t* num) noexcept;

// Lines 1 to 10 of the host's message buffer, 80 characters each.
inline char* message_line(int line) noexcept {
    return KEL_ERROUT + 80 * (line - 1);
}

void print_message(const std::int64_t* nlines) noexcept;

// Hands one data set's sections to the sibling's model-05 routine, with the host's own N cell.
inline void model05_setup(const std::int64_t* mode, const Word* charge, const Word* three,
                          const Word* one) noexcept {
    QANDU_GM05BB(mode, component_count_cell(), reinterpret_cast<const double*>(charge),
                 reinterpret_cast<const double*>(three), reinterpret_cast<const double*>(one));
}

inline void set_permittivity(double v) noexcept {
    HOLVEN_MSDIEL[0] = word_of(v);
}
inline void set_reduced_charge(double v) noexcept {
    HOLVEN_MSDIEL[1] = word_of(v);
}
inline void set_avogadro_sixth_pi(double v) noexcept {
    HOLVEN_FRENE[0] = word_of(v);
}

} // namespace tobrix::host
