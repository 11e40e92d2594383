/*
 * Completes the pair blocks of each data set in one pass and estimates missing entries on the way.
 * The estimate is a callback handed to complete_pairs; it writes only the (i, j) words, and the
 * completion that follows carries them to (j, i). Block handles, marker and tolerance are fetched
 * once and shared by all data sets.
 */
#include "models/gm18a.h"

#include <array>

#include "common/lanes.h"
#include "host/host.h"
#include "host/slots.h"
#include "models/pair_fill.h"

namespace tobrix::models {

namespace {

// Coefficient 0 of the first (slot 166) is tested against the marker.
constexpr std::array<PairSlot, 5> kPairSlots{{{host::slot::gm18a_pairs[0], true},
                                              {host::slot::gm18a_pairs[1], false},
                                              {host::slot::gm18a_pairs[2], false},
                                              {host::slot::gm18a_pairs[3], false},
                                              {host::slot::gm18a_pairs[4], false}}};
// The true brings the diagonal into the completion, which GM18 leaves out.
constexpr PairRule kPairRule{MarkerTest::exact, true};

// The model's correlation constants are single-precision literals; their widened values enter
// the estimate.
constexpr double kScale = static_cast<double>(1.35f);
constexpr double kShift = static_cast<double>(0.15f);
constexpr double kFirstShare = 0.3;
constexpr double kSecondShare = 0.7;

} // namespace

void gm18a(const std::int64_t* s) noexcept {
    const std::int64_t sets = *s;
    if (sets <= 0) return;
    const std::int64_t mode = host::mode_word();
    const std::int64_t n = host::component_count();
    const double marker = host::marker();
    const double tol = host::tolerance();
    const std::array<PairBlock, 5> pairs = pair_blocks(kPairSlots);
    const host::Block x166 = pairs[0].block;
    const host::Block x167 = pairs[1].block;
    const host::Block a = host::block(host::slot::gm18a_estimate_a);
    const host::Block b = host::block(host::slot::gm18a_estimate_b);
    const host::Block charge = host::block(host::slot::charge);

    const auto estimate = [&](std::int64_t i, std::int64_t j, std::int64_t ij, std::int64_t ji) {
        if (x166.real(ij) != marker || x166.real(ji) != marker) return;
        // Cleared before the later tests, so a pair that gets no estimate holds 0.0 instead of the
        // marker.
        x166.set_real(ij, 0.0);
        // With tolerance 0.001, charges 1 and -1 give -1, which goes on; two cations give a
        // positive product and stop here.
        if (charge.real(i) * charge.real(j) > -tol) return;
        const double ai = a.real(i), aj = a.real(j), bi = b.real(i), bj = b.real(j);
        // A missing input gives no estimate: the marker would pass for a value.
        if (ai == marker || aj == marker || bi == marker || bj == marker) return;
        // With both a at 1 and b at 2 and 3, the sum is 8 and est about 10.95, split into about
        // 3.285 and 7.665.
        const double est = ((ai + aj) + bi * bj) * kScale + kShift;
        x166.set_real(ij, kFirstShare * est);
        x167.set_real(ij, kSecondShare * est);
    };
    lanes::with_lanes([&]<int W>() noexcept {
        for (std::int64_t set = 0; set < sets; ++set)
            complete_pairs<W>(pairs, kPairRule, n, set, marker, mode, estimate);
    });
}

} // namespace tobrix::models
