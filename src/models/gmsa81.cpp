#include "models/gmsa81.h"

#include <array>
#include <cmath>

#include "enrtl/store2.h"
#include "host/host.h"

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

constexpr std::array<std::int64_t, 2> kPairSlots{204, 207};

// Both words of the pair take a (b when a is missing), and 0.0 when both are missing.
void symmetrise(host::Block block, std::int64_t a, std::int64_t b, double marker) noexcept {
    host::Word v = block.word(a);
    if (host::real_of(v) == marker) v = block.word(b);
    if (host::real_of(v) == marker) v = host::word_of(0.0);
    block.set_word(a, v);
    block.set_word(b, v);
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
    const host::Block charge = host::block(13);
    const host::Block source213 = host::block(364);
    const host::Block b205 = host::block(205);
    const host::Block b206 = host::block(206);
    const host::Block b212 = host::block(212);
    const host::Block b213 = host::block(213);
    const std::array<host::Block, 2> pairs{host::block(kPairSlots[0]), host::block(kPairSlots[1])};

    using namespace enrtl::wrap;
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
            for (std::int64_t j = 0; j < n; ++j) {
                const std::int64_t a = add(first_pair, add(mul(n, j), i));
                const std::int64_t b = add(first_pair, add(mul(n, i), j));
                for (const host::Block& block : pairs) symmetrise(block, a, b, marker);
            }
        }
    }
}

} // namespace tobrix::models
