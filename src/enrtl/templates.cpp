// The fourteen warning templates as data, and the one renderer that fills them in.
//
// A line is a list of pieces, each a literal text or an item; the renderer writes the 6 leading
// blanks, then the pieces one after another, then blanks to column 80.
#include "enrtl/templates.h"

#include <array>
#include <bit>
#include <cstddef>

#include "enrtl/number_format.h"

namespace tobrix::enrtl {
namespace {

// Id1 to Id4 must stay adjacent and in this order: write_piece subtracts Id1 from the item to
// index WarningItems::ids, so Id3 picks ids[2].
enum class Item : std::uint8_t { Text, Delimiter, Id1, Id2, Id3, Id4, Set, General, Fixed };

// A literal carries its own width in length. The other items keep length 0, which is not their
// width; piece_width supplies that from the field constants.
struct Piece {
    Item item;
    const char* text; // for Item::Text only, with its length
    int length;
};

// Holds a pointer to the pieces, not a copy, so the array behind it must live as long as the line.
// The arrays below have static storage.
struct Line {
    const Piece* pieces;
    int count;
};

// Deduces the count from the array type, so adding or removing a piece in a line needs no second
// edit.
template <std::size_t N> constexpr Line line(const Piece (&pieces)[N]) {
    return {pieces, static_cast<int>(N)};
}

// Runs only at compile time, so rendering never measures a string. The terminator is not counted:
// text("PAIR: (") has length 7.
consteval Piece text(const char* s) {
    int n = 0;
    while (s[n] != '\0') ++n;
    return {Item::Text, s, n};
}
// The item pieces hold no data. Their content comes from the WarningItems passed at rendering,
// which lets one constant table serve every warning.
constexpr Piece DL{Item::Delimiter, nullptr, 0};
constexpr Piece ID1{Item::Id1, nullptr, 0};
constexpr Piece ID2{Item::Id2, nullptr, 0};
constexpr Piece ID3{Item::Id3, nullptr, 0};
constexpr Piece ID4{Item::Id4, nullptr, 0};
constexpr Piece SET{Item::Set, nullptr, 0};
constexpr Piece GENERAL{Item::General, nullptr, 0};
// Used by the GMENCN templates T9 to T12; the other templates that print a value use GENERAL. The
// two may differ in width, so swapping them moves whatever follows.
constexpr Piece FIXED{Item::Fixed, nullptr, 0};
constexpr Piece BLANK = text(" ");

constexpr int kIndent = 6;
// Must equal the 4 + 4 bytes that write_id stores, since the renderer advances by this width and
// not by what was written.
constexpr int kIdWidth = 8;

// First lines.
constexpr Piece kGmelcnElectrolyte[] = {text("ELECTROLYTE NRTL MODEL GMELCN PAIR PARAMETER "),
                                        text("FOR ELECTROLYTE-ELECTROLYTE")};
constexpr Piece kGmelcnMolecule[] = {text("ELECTROLYTE NRTL MODEL GMELCN PAIR PARAMETER "),
                                     text("FOR MOLECULE-ELECTROLYTE")};
constexpr Piece kGmelcmComponents[] = {text("ELECTROLYTE NRTL MODEL GMELCM BINARY PARAMETER "),
                                       text("FOR COMPONENTS")};
constexpr Piece kNrtl3Gm081eSymmetry[] = {text("ELECTROLYTE NRTL BINARY PARAMETER, NRTL(3), "),
                                          text("FOR COMPONENTS")};
// The renderer puts nothing between pieces, so a word gap must be part of a literal. Here the
// second piece begins with the blank; in the symmetry heading above, the first piece ends with it.
constexpr Piece kNrtl3Gm081eNegative[] = {text("ELECTROLYTE NRTL MODEL BINARY PARAMETER NRTL(3)"),
                                          text(" FOR COMPONENTS")};
constexpr Piece kGmencn[] = {text("ELECTROLYTE NRTL MODEL"), text(" GMENCN PAIR PARAMETER FOR")};
constexpr Piece kNrtl3Gm051e[] = {text("ELECTROLYTE NRTL MODEL"),
                                  text(" BINARY PARAMETER NRTL(3) FOR COMPONENTS")};

// Electrolyte-electrolyte pairs.
constexpr Piece kIonPairNotSymmetric[] = {
    text("PAIR: ("), ID1, BLANK, ID2, text(")-("), ID3, BLANK, ID4, text(") NOT SYMMETRIC")};
constexpr Piece kIonPairAssumed[] = {text("(DATA SET "), SET, text("); VALUE ASSUMED = "), GENERAL};
// Like the other below-zero templates, this one names no data set, so items.set has no effect on
// the text.
constexpr Piece kIonPairBelowZero[] = {text("PAIR: ("), ID1, BLANK,        ID2,    text(")-("), ID3,
                                       BLANK,           ID4, text(") = "), GENERAL};
// Ends in IS and relies on the next line to open with NOT SYMMETRIC. This is the widest fixed
// layout: 6 + 31 + 17 + 3 + 17 + 4 = 78 columns.
constexpr Piece kGmencnIonPairIs[] = {text("ELECTROLYTE-ELECTROLYTE PAIR: ("),
                                      ID1,
                                      BLANK,
                                      ID2,
                                      text(")-("),
                                      ID3,
                                      BLANK,
                                      ID4,
                                      text(") IS")};
constexpr Piece kGmencnIonPairAssumed[] = {text("NOT SYMMETRIC (DATA SET "), SET,
                                           text("). VALUE ASSUMED = "), FIXED};
// The closing blank cannot be seen in the padded row, but template_line_columns counts it: 6 + 31
// + 17 + 3 + 17 + 2 = 76.
constexpr Piece kGmencnIonPair[] = {text("ELECTROLYTE-ELECTROLYTE PAIR: ("),
                                    ID1,
                                    BLANK,
                                    ID2,
                                    text(")-("),
                                    ID3,
                                    BLANK,
                                    ID4,
                                    text(") ")};
constexpr Piece kGmencnIonPairBelowZero[] = {
    text("IS = "), FIXED, text(". THE VALUE SHOULD NOT BE "), text("LESS THAN 0.0.")};

// Molecule-electrolyte pairs.
constexpr Piece kMoleculePairNotSymmetric[] = {text("PAIR: "),
                                               DL,
                                               ID1,
                                               DL,
                                               text("-("),
                                               ID2,
                                               BLANK,
                                               ID3,
                                               text(") NOT SYMMETRIC (DATA SET "),
                                               SET,
                                               text(")")};
constexpr Piece kMoleculePairBelowZero[] = {
    text("PAIR: "), DL, ID1, DL, text("-("), ID2, BLANK, ID3, text(") = "), GENERAL};
constexpr Piece kGmencnMoleculePairIsNot[] = {text("MOLECULE-ELECTROLYTE PAIR: "),
                                              DL,
                                              ID1,
                                              DL,
                                              text("-("),
                                              ID2,
                                              BLANK,
                                              ID3,
                                              text(") IS NOT")};
constexpr Piece kGmencnMoleculeAssumed[] = {text("SYMMETRIC (DATA SET "), SET, text("). "),
                                            text("VALUE ASSUMED = "), FIXED};
// The text before the value takes 6 + 27 + 10 + 2 + 17 + 4 = 66 columns, which leaves 14 of the 80
// for the fixed field.
constexpr Piece kGmencnMoleculeBelowZero[] = {text("MOLECULE-ELECTROLYTE PAIR: "),
                                              DL,
                                              ID1,
                                              DL,
                                              text("-("),
                                              ID2,
                                              BLANK,
                                              ID3,
                                              text(") = "),
                                              FIXED};

// Component pairs.
constexpr Piece kComponentsNotSymmetric[] = {
    DL,  ID1,      DL, text("-"), DL, ID2, DL, text(" NOT SYMMETRIC "), text("(DATA SET "),
    SET, text(")")};
// The equals sign follows the closing delimiter directly, so the value starts after 6 + 10 + 1 +
// 10 + 2 = 29 columns.
constexpr Piece kComponentsBelowZero[] = {DL, ID1, DL, text("-"), DL, ID2, DL, text("= "), GENERAL};

// Third lines shared across kinds.
constexpr Piece kValueAssumed[] = {text("VALUE ASSUMED = "), GENERAL};
constexpr Piece kNotBelowZero[] = {text("THE VALUE SHOULD NOT BE LESS THAN 0.0.")};

using Layout = std::array<Line, kWarningLines>;

// Indexed by template number - 1.
constexpr Layout kTemplates[] = {
    {line(kGmelcnElectrolyte), line(kIonPairNotSymmetric), line(kIonPairAssumed)},    // T1
    {line(kGmelcnElectrolyte), line(kIonPairBelowZero), line(kNotBelowZero)},         // T2
    {line(kGmelcnMolecule), line(kMoleculePairNotSymmetric), line(kValueAssumed)},    // T3
    {line(kGmelcnMolecule), line(kMoleculePairBelowZero), line(kNotBelowZero)},       // T4
    {line(kGmelcmComponents), line(kComponentsNotSymmetric), line(kValueAssumed)},    // T5
    {line(kGmelcmComponents), line(kComponentsBelowZero), line(kNotBelowZero)},       // T6
    {line(kNrtl3Gm081eSymmetry), line(kComponentsNotSymmetric), line(kValueAssumed)}, // T7
    {line(kNrtl3Gm081eNegative), line(kComponentsBelowZero), line(kNotBelowZero)},    // T8
    {line(kGmencn), line(kGmencnIonPairIs), line(kGmencnIonPairAssumed)},             // T9
    {line(kGmencn), line(kGmencnIonPair), line(kGmencnIonPairBelowZero)},             // T10
    {line(kGmencn), line(kGmencnMoleculePairIsNot), line(kGmencnMoleculeAssumed)},    // T11
    {line(kGmencn), line(kGmencnMoleculeBelowZero), line(kNotBelowZero)},             // T12
    {line(kNrtl3Gm051e), line(kComponentsNotSymmetric), line(kValueAssumed)},         // T13
    {line(kNrtl3Gm051e), line(kComponentsBelowZero), line(kNotBelowZero)},            // T14
};

// Both numbers count from 1 and are not checked: t must be one of T1 to T14 and n from 1 to 3. T9
// with n = 2 reads kTemplates[8][1].
const Line& template_line(Template t, int n) noexcept {
    return kTemplates[static_cast<int>(t) - 1][static_cast<std::size_t>(n - 1)];
}

// Must agree with the columns write_piece fills for the same item, because both the renderer's
// position and the column count rest on it.
int piece_width(const Piece& p) noexcept {
    switch (p.item) {
    case Item::Text:
        return p.length;
    case Item::Delimiter:
        return 1;
    case Item::Id1:
    case Item::Id2:
    case Item::Id3:
    case Item::Id4:
        return kIdWidth;
    case Item::Set:
        return kSetWidth;
    case Item::General:
        return kGeneralWidth;
    case Item::Fixed:
        return kFixedWidth;
    }
    // Reached only by an item without a case above; with width 0 the next piece would start at the
    // same column.
    return 0;
}

// The first four bytes of each ID word, in memory order.
void write_id(const host::ComponentId& id, char* out) noexcept {
    // The cast copies the word's bytes as they lie in memory, so no byte order is assumed. Words
    // holding ABCDxxxx and EFGHyyyy give ABCDEFGH.
    const auto first = std::bit_cast<std::array<char, 8>>(id.first);
    const auto second = std::bit_cast<std::array<char, 8>>(id.second);
    for (int i = 0; i < 4; ++i) {
        out[i] = first[static_cast<std::size_t>(i)];
        out[4 + i] = second[static_cast<std::size_t>(i)];
    }
}

void write_piece(const Piece& p, const WarningItems& items, char* out) noexcept {
    switch (p.item) {
    case Item::Text:
        // Copies by length, so no terminator lands in the row.
        for (int i = 0; i < p.length; ++i) out[i] = p.text[i];
        return;
    case Item::Delimiter:
        *out = items.delimiter;
        return;
    case Item::Id1:
    case Item::Id2:
    case Item::Id3:
    case Item::Id4:
        write_id(items.ids[static_cast<int>(p.item) - static_cast<int>(Item::Id1)], out);
        return;
    case Item::Set:
        format_set(items.set, out);
        return;
    case Item::General:
        format_general(items.value, out);
        return;
    case Item::Fixed:
        format_fixed(items.value, out);
        return;
    }
}

} // namespace

int template_line_columns(Template t, int n) noexcept {
    const Line& l = template_line(t, n);
    int columns = kIndent;
    for (int i = 0; i < l.count; ++i) columns += piece_width(l.pieces[i]);
    return columns;
}

void render_template(Template t, const WarningItems& items, char* out) noexcept {
    for (int n = 1; n <= kWarningLines; ++n) {
        char* const row = out + (n - 1) * kLineWidth;
        // Blanking comes before the pieces, so the indent, the tail and any earlier text in the
        // buffer are covered in one pass.
        for (int c = 0; c < kLineWidth; ++c) row[c] = ' ';
        const Line& l = template_line(t, n);
        char* w = row + kIndent;
        for (int i = 0; i < l.count; ++i) {
            write_piece(l.pieces[i], items, w);
            // Nothing here stops at column 80, so a changed literal or field width must keep its
            // line within the row.
            w += piece_width(l.pieces[i]);
        }
    }
}

} // namespace tobrix::enrtl
