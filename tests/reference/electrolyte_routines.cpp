// GM081, GM081E and GM051E: the blocks, warning sites and substitution of each.
#include "electrolyte_pairs.h"
#include "reference.h"

namespace tobrix::reference {

namespace {

const Word kGm08[2] = {characters_word("GM08    "), characters_word("1       ")};
const Word kGm05[2] = {characters_word("GM05    "), characters_word("1E      ")};
constexpr std::int64_t kClass2 = 2, kClass3 = 3;
constexpr std::int64_t kNumber[8] = {1, 2, 3, 4, 5, 6, 7, 8};

// Messages 1 to 8: the odd ones about a negative X in class `negative`, the even ones about
// asymmetry in class `asymmetry`, with the templates given in order.
Variant variant(std::int64_t pair_slot, std::int64_t stride, std::int64_t field,
                std::int64_t packed_slot, const Word* ident, const std::int64_t* negative,
                const std::int64_t* asymmetry, const int (&templates)[8], bool one_tenth) {
    Variant v{pair_slot, stride, field, packed_slot, {}, one_tenth};
    for (int m = 0; m < 8; ++m)
        v.sites[m] = {ident, m % 2 == 0 ? negative : asymmetry, &kNumber[m], templates[m]};
    return v;
}

} // namespace

// The GMELCM block (slot 178, one value per ordered component pair) in phase 1, the GMELCN block
// (slot 179) in phases 2 to 4; "GM08    1       ", class 2.
void gm081(const std::int64_t* s) noexcept {
    prepare_electrolyte_pairs(
        variant(178, 1, 0, 179, kGm08, &kClass2, &kClass2, {6, 5, 4, 3, 2, 1, 2, 1}, false), s);
}

// NRTL(3), the third real of each eight-real record of the binary NRTL block (slot 480), in
// phase 1, the GMELCN block in phases 2 to 4, with the 0.1 substitution; "GM08    1       ",
// class 2.
void gm081e(const std::int64_t* s) noexcept {
    prepare_electrolyte_pairs(
        variant(480, 8, 2, 179, kGm08, &kClass2, &kClass2, {8, 7, 4, 3, 2, 1, 2, 1}, true), s);
}

// NRTL(3) in phase 1, the GMENCN block (slot 1459) in phases 2 to 4; "GM05    1E      ", class
// 2 for the negativity warnings and 3 for the asymmetry warnings.
void gm051e(const std::int64_t* s) noexcept {
    prepare_electrolyte_pairs(
        variant(480, 8, 2, 1459, kGm05, &kClass2, &kClass3, {14, 13, 12, 11, 10, 9, 10, 9}, false),
        s);
}

} // namespace tobrix::reference
