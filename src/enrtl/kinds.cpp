/*
 * Tallies components by charge and passes the resulting sizes through six shared host cells, which
 * a later read takes as they then stand rather than recounting.
 */
#include "enrtl/kinds.h"

namespace tobrix::enrtl {

SpeciesCounts count_species(host::Block charge, std::int64_t n) noexcept {
    SpeciesCounts counts;
    for (std::int64_t x = 0; x < n; ++x) ++counts.of[static_cast<int>(kind_of(charge.real(x)))];
    return counts;
}

void write_size_cells(const SpeciesCounts& counts) noexcept {
    const std::int64_t nm = counts[Kind::molecule], nc = counts[Kind::cation],
                       na = counts[Kind::anion];
    const std::int64_t triples = wrap::mul(wrap::mul(nm, nc), na);
    std::int64_t* cells = host::size_cells();
    cells[0] = nm;
    cells[1] = nc;
    cells[2] = na;
    cells[3] = triples;
    cells[4] = triples;
    // Counts ordered pairs of different cations for each anion: nc = 3 and na = 2 give 3*2*2 = 12,
    // while a single cation gives 0.
    cells[5] = wrap::mul(wrap::mul(nc, wrap::sub(nc, 1)), na);
}

PackedSizes read_size_cells() noexcept {
    const std::int64_t* cells = host::size_cells();
    return {cells[0], cells[1], cells[2], cells[3], cells[4], cells[5]};
}

} // namespace tobrix::enrtl
