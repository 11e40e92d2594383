#include "enrtl/gm051e.h"

#include "enrtl/pair_reconcile.h"
#include "host/slots.h"

namespace tobrix::enrtl {

namespace {

constexpr host::Word kIdent[2] = {identifier_word("GM05    "), identifier_word("1E      ")};

// Negativity warnings are class 2, asymmetry warnings class 3.
constexpr Site kSites[8] = {
    {kIdent, 2, 1, Template::T14}, {kIdent, 3, 2, Template::T13}, // component pairs (NRTL(3))
    {kIdent, 2, 3, Template::T12}, {kIdent, 3, 4, Template::T11}, // molecule-electrolyte
    {kIdent, 2, 5, Template::T10}, {kIdent, 3, 6, Template::T9},  // cations, common anion
    {kIdent, 2, 7, Template::T10}, {kIdent, 3, 8, Template::T9},  // anions, common cation
};

constexpr PairRoutine kGm051e{
    // NRTL(3) of each record.
    .component_pairs = {.slot = host::slot::binary_nrtl, .stride = 8, .field = 2},
    .component_default = 0.3,
    .packed_slot = host::slot::gmencn,
    .packed_default = 0.2,
    .sites = kSites,
    .substitution = nullptr,
};

} // namespace

void gm051e(const std::int64_t* s) noexcept {
    reconcile_pairs(kGm051e, s);
}

} // namespace tobrix::enrtl
