#include "models/gmsa81.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/wrapping.h"
#include "host/branch_free.h"
#include "host/host.h"
#include "host/slots.h"
#include "models/tiles.h"

namespace tobrix::models {

namespace {

// The model's constants, as the sibling library expects them: e, k and N_A in the values the
// model was fitted with, pi = 3.141592654.
constexpr double kPermittivity = 8.841941281728557e-12; // 1e-9 / (36 pi), F/m
constexpr double kElementaryCharge = 1.6021e-19;        // C
constexpr double kBoltzmann = 1.38054e-23;              // J/K
constexpr double kAvogadroSixthPi = 3.153384098428013e+23;

constexpr double kDefault212 = 2e-10;
constexpr double kDefault206Cation = 3e-12;
constexpr double kDefault206Other = 0.0;
constexpr double kDefault205 = 1.0;
constexpr double kSource213Factor = 2.0;

constexpr std::array<std::int64_t, 2> kPairSlots{host::slot::gmsa81_pair_p,
                                                 host::slot::gmsa81_pair_q};

// Both words of the pair take a (b when a is missing), and 0.0 when both are missing.
void symmetrise(host::Block block, std::int64_t a, std::int64_t b, double marker) noexcept {
    const host::Word wa = block.word(a);
    const host::Word v = host::choose(host::real_of(wa) == marker, block.word(b), wa);
    const host::Word kept = host::choose(host::real_of(v) == marker, host::word_of(0.0), v);
    block.set_word(a, kept);
    block.set_word(b, kept);
}

// Every pair (i, j) of one data set's N x N matrix at `first`, element first + N*j + i. A pair
// with j < i is met a second time after (j, i) made both words equal, to a value other than the
// marker, so that visit changes nothing and only j >= i is visited. The pairs go in tiles of
// kTile values each of i and j, so that both sides of a tile's pairs stay in the first-level
// cache; in plain loop order one side walks down a column, a fresh cache line for every j. Each
// pair touches only its own two words, so the order changes nothing in the result.
constexpr std::int64_t kTile = 32;

void symmetrise_all(host::Block block, std::int64_t n, std::int64_t first, double marker) noexcept {
    using namespace wrap;
    for (std::int64_t ti = 0, i_end; ti < n; ti = i_end) {
        i_end = tile_end(ti, n, kTile);
        for (std::int64_t tj = ti, j_end; tj < n; tj = j_end) {
            j_end = tile_end(tj, n, kTile);
            for (std::int64_t i = ti; i < i_end; ++i)
                for (std::int64_t j = std::max(tj, i); j < j_end; ++j)
                    symmetrise(block, add(first, add(mul(n, j), i)), add(first, add(mul(n, i), j)),
                               marker);
        }
    }
}

} // namespace

void gmsa81(const std::int64_t* s) noexcept {
    host::set_permittivity(kPermittivity);
    host::set_reduced_charge(kElementaryCharge / std::sqrt(kPermittivity * kBoltzmann));
    host::set_avogadro_sixth_pi(kAvogadroSixthPi);

    const std::int64_t sets = *s;
    if (sets <= 0) return;
    const std::int64_t n = host::component_count();
    const double marker = host::marker();
    const host::Block charge = host::block(host::slot::charge);
    const host::Block source213 = host::block(host::slot::gmsa81_source_b);
    const host::Block b205 = host::block(host::slot::gmsa81_five_coefficient);
    const host::Block b206 = host::block(host::slot::gmsa81_component_c);
    const host::Block b212 = host::block(host::slot::gmsa81_component_a);
    const host::Block b213 = host::block(host::slot::gmsa81_component_b);
    const std::array<host::Block, 2> pairs{host::block(kPairSlots[0]), host::block(kPairSlots[1])};

    using namespace wrap;
    for (std::int64_t set = 0; set < sets; ++set) {
        const std::int64_t first = mul(n, set);
        const std::int64_t first_pair = mul(mul(n, n), set);
        for (std::int64_t i = 0; i < n; ++i) {
            const double z = charge.real(i);
            const std::int64_t e = add(first, i);
            if (b212.real(e) == marker) b212.set_real(e, kDefault212);
            if (b213.real(e) == marker) {
                // Doubling a missing source would give a value that passes for a given one.
                const double src = source213.real(i);
                if (src != marker) b213.set_real(e, kSource213Factor * src);
            }
            if (b206.real(e) == marker)
                b206.set_real(e, z > 0.0 ? kDefault206Cation : kDefault206Other);
            const std::int64_t e205 = mul(5, e);
            if (z == 0.0 && b205.real(e205) == marker) b205.set_real(e205, kDefault205);
        }
        for (const host::Block& block : pairs) symmetrise_all(block, n, first_pair, marker);
    }
}

} // namespace tobrix::models
