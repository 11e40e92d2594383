/*
 * Runs the shared pair reconciliation on a constant table of blocks, defaults and warning sites,
 * and holds no pair logic of its own.
 */
#include "enrtl/gm081.h"

#include "enrtl/pair_reconcile.h"
#include "host/slots.h"

namespace tobrix::enrtl {

namespace {

constexpr host::Word kIdent[2] = {identifier_word("GM08    "), identifier_word("1       ")};

// Every site is class 2, even the second in each row, which GM051E makes class 3.
constexpr Site kSites[8] = {
    {kIdent, 2, 1, Template::T6}, {kIdent, 2, 2, Template::T5}, // component pairs (GMELCM)
    {kIdent, 2, 3, Template::T4}, {kIdent, 2, 4, Template::T3}, // molecule-electrolyte
    {kIdent, 2, 5, Template::T2}, {kIdent, 2, 6, Template::T1}, // cations, common anion
    {kIdent, 2, 7, Template::T2}, {kIdent, 2, 8, Template::T1}, // anions, common cation
};

// Stride 1 with field 0 means one-word records: record 5 is word 5, where GM051E's stride 8 and
// field 2 give word 42.
constexpr PairRoutine kGm081{
    .component_pairs = {.slot = host::slot::gmelcm, .stride = 1, .field = 0},
    .component_default = 0.3,
    .packed_slot = host::slot::gmelcn,
    .packed_default = 0.2,
    .sites = kSites,
    .substitution = nullptr,
};

} // namespace

void gm081(const std::int64_t* s) noexcept {
    reconcile_pairs(kGm081, s);
}

} // namespace tobrix::enrtl
