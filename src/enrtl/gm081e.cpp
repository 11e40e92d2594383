#include "enrtl/gm081e.h"

#include "enrtl/pair_reconcile.h"
#include "host/slots.h"

namespace tobrix::enrtl {

namespace {

constexpr host::Word kIdent[2] = {identifier_word("GM08    "), identifier_word("1       ")};

constexpr Site kSites[8] = {
    {kIdent, 2, 1, Template::T8}, {kIdent, 2, 2, Template::T7}, // component pairs (NRTL(3))
    {kIdent, 2, 3, Template::T4}, {kIdent, 2, 4, Template::T3}, // molecule-electrolyte
    {kIdent, 2, 5, Template::T2}, {kIdent, 2, 6, Template::T1}, // cations, common anion
    {kIdent, 2, 7, Template::T2}, {kIdent, 2, 8, Template::T1}, // anions, common cation
};

// Both defaults are matched in both phases.
constexpr DefaultSubstitution kToOneTenth{.switches = {71, 74},
                                          .matches = {0.3, 0.2},
                                          .slot = host::slot::substitution_values,
                                          .value = 0.1};

constexpr PairRoutine kGm081e{
    // NRTL(3) of each record.
    .component_pairs = {.slot = host::slot::binary_nrtl, .stride = 8, .field = 2},
    .component_default = 0.3,
    .packed_slot = host::slot::gmelcn,
    .packed_default = 0.2,
    .sites = kSites,
    .substitution = &kToOneTenth,
};

} // namespace

void gm081e(const std::int64_t* s) noexcept {
    reconcile_pairs(kGm081e, s);
}

} // namespace tobrix::enrtl
