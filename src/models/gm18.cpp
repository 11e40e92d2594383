#include "models/gm18.h"

#include <array>
#include <cstddef>

#include "enrtl/store2.h"
#include "host/host.h"
#include "models/pair_fill.h"

namespace tobrix::models {

namespace {

constexpr std::array<PairSlot, 6> kPairSlots{
    {{188, true}, {189, false}, {190, false}, {191, false}, {194, true}, {192, false}}};
constexpr PairRule kPairRule{MarkerTest::at_or_above, false};
constexpr std::array<std::int64_t, 5> kTripleSlots{193, 778, 779, 780, 781};

// Element of the ordered triple (x, y, z) in a triple block, data set s omitted.
std::int64_t triple_element(std::int64_t n, std::int64_t x, std::int64_t y,
                            std::int64_t z) noexcept {
    using namespace enrtl::wrap;
    return add(x, mul(n, add(y, mul(n, z))));
}

// One triple i <= j <= k of one block: its six positions, repeats included.
void complete_triple(host::Block block, const std::array<std::int64_t, 6>& at) noexcept {
    std::size_t given = 0;
    std::size_t first = at.size();
    for (std::size_t p = 0; p < at.size(); ++p) {
        if (block.real(at[p]) != 0.0) {
            ++given;
            if (first == at.size()) first = p;
        }
    }
    if (given == 0 || given == at.size()) return;
    const host::Word value = block.word(at[first]);
    for (const std::int64_t e : at) block.set_word(e, value);
}

void complete_triples(const std::array<host::Block, 5>& blocks, std::int64_t n,
                      std::int64_t s) noexcept {
    using namespace enrtl::wrap;
    const std::int64_t base = mul(mul(mul(n, n), n), s);
    for (std::int64_t i = 0; i < n; ++i) {
        for (std::int64_t j = i; j < n; ++j) {
            for (std::int64_t k = j; k < n; ++k) {
                const std::array<std::int64_t, 6> at{
                    add(base, triple_element(n, k, i, j)), add(base, triple_element(n, k, j, i)),
                    add(base, triple_element(n, i, j, k)), add(base, triple_element(n, i, k, j)),
                    add(base, triple_element(n, j, i, k)), add(base, triple_element(n, j, k, i))};
                for (const host::Block& block : blocks) complete_triple(block, at);
            }
        }
    }
}

} // namespace

void gm18(const std::int64_t* s) noexcept {
    const std::int64_t sets = *s;
    if (sets <= 0) return;
    const std::int64_t mode = host::mode_word();
    const std::int64_t n = host::component_count();
    if (n <= 0) return;
    const double marker = host::marker();
    const std::array<PairBlock, 6> pairs = pair_blocks(kPairSlots);
    std::array<host::Block, 5> triples{host::block(kTripleSlots[0]), host::block(kTripleSlots[1]),
                                       host::block(kTripleSlots[2]), host::block(kTripleSlots[3]),
                                       host::block(kTripleSlots[4])};
    for (std::int64_t set = 0; set < sets; ++set) {
        complete_pairs(pairs, kPairRule, n, set, marker, mode,
                       [](std::int64_t, std::int64_t, std::int64_t, std::int64_t) {});
        complete_triples(triples, n, set);
    }
}

} // namespace tobrix::models
