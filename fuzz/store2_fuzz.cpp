// Fuzz target: TOBRIX_STORE2, the packed pair positions.
//
// Hostile arguments: any mode and any 8-byte values, with the arguments that the mode does not use
// poisoned, so that AddressSanitizer reports a read of one; the arithmetic must stay defined
// (UBSan) and a mode outside 1 to 4 must give the mode 5 result.
// Valid arguments: for counts decoded from the input and the region sizes that the callers pass,
// the positions of all pairs of modes 1 to 4 cover one data set's part exactly once, and those of
// mode 5 the molecule-pair layout.
#include <sanitizer/asan_interface.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tobrix/tobrix.h"

namespace {

using namespace tobrix::fuzz;

constexpr const char* kName = "STORE2";

// Argument numbers (from 1) that each mode reads besides mode, I and J.
bool reads(std::int64_t mode, int arg) {
    switch (arg) {
    case 1:
    case 2:
    case 3:
        return true;
    case 4: // K
        return mode >= 1 && mode <= 4;
    case 6: // NM
        return mode < 1 || mode > 4;
    case 7: // NC
        return mode >= 2 && mode <= 4;
    case 8: // NA
        return mode == 1 || mode == 3 || mode == 4;
    case 9: // R1
        return mode == 1 || mode == 2;
    case 10: // R2
        return mode >= 1 && mode <= 3;
    case 11: // R3
        return mode == 1;
    default:
        return false;
    }
}

std::int64_t draw_int(Source& in) {
    constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int64_t>::max();
    return in.pick<std::int64_t>({0, 1, 2, 3, 8, -1, -2, lo, hi, lo + 1, hi - 1, 1 << 20,
                                  std::int64_t{1} << 32, -(std::int64_t{1} << 32), 3037000500,
                                  static_cast<std::int64_t>(in.bits())});
}

struct Args {
    // Arguments 1 to 11 at index 0 to 10; 5 is the result.
    alignas(8) std::array<std::int64_t, 11> a{};
    std::int64_t call() {
        TOBRIX_STORE2(&a[0], &a[1], &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8], &a[9], &a[10]);
        return a[4];
    }
};

void hostile(Source& in) {
    Args args;
    for (std::int64_t& v : args.a) v = draw_int(in);
    args.a[0] =
        in.pick<std::int64_t>({1, 2, 3, 4, 5, 0, 6, -1, static_cast<std::int64_t>(in.bits())});
    const std::int64_t mode = args.a[0];
    for (int arg = 1; arg <= 11; ++arg)
        if (arg != 5 && !reads(mode, arg)) ASAN_POISON_MEMORY_REGION(&args.a[arg - 1], 8);
    const std::int64_t got = args.call();
    for (int arg = 1; arg <= 11; ++arg) ASAN_UNPOISON_MEMORY_REGION(&args.a[arg - 1], 8);
    if (mode < 1 || mode > 4) {
        Args five = args;
        five.a[0] = 5;
        require(five.call() == got, kName, "a mode outside 1 to 4 differs from mode 5");
    }
}

// Every pair of one data set's part, as the callers ask for it, lands on its own element.
void tiling(Source& in) {
    const std::int64_t nm = in.below(7), nc = in.below(7), na = in.below(7);
    const std::int64_t q = nm * nc * na, r3 = nc * (nc - 1) * na;
    const std::int64_t length = nc * na * (2 * nm + nc + na - 2);
    std::vector<int> hits(static_cast<std::size_t>(length));
    Args args;
    args.a = {0, 0, 0, 0, 0, nm, nc, na, q, q, r3};
    auto position = [&](std::int64_t mode, std::int64_t i, std::int64_t j, std::int64_t k) {
        args.a[0] = mode, args.a[1] = i, args.a[2] = j, args.a[3] = k;
        return args.call();
    };
    auto hit = [&](std::int64_t p, const char* what) {
        require(p >= 0 && p < length, kName, [&] {
            return std::string(what) + ": position " + std::to_string(p) + " outside 0.." +
                   std::to_string(length - 1);
        });
        ++hits[static_cast<std::size_t>(p)];
    };
    for (std::int64_t m = 1; m <= nm; ++m)
        for (std::int64_t c = 1; c <= nc; ++c)
            for (std::int64_t a = 1; a <= na; ++a) {
                const std::int64_t first = position(4, c, a, m), second = position(3, a, c, m);
                require(second - first == q, kName, "modes 3 and 4 not R2 apart");
                hit(first, "mode 4");
                hit(second, "mode 3");
            }
    for (std::int64_t a = 1; a <= na; ++a)
        for (std::int64_t r = 1; r <= nc; ++r)
            for (std::int64_t c = 1; c <= nc; ++c)
                if (r != c) hit(position(2, c, a, r), "mode 2");
    for (std::int64_t c = 1; c <= nc; ++c)
        for (std::int64_t r = 1; r <= na; ++r)
            for (std::int64_t a = 1; a <= na; ++a)
                if (r != a) hit(position(1, a, c, r), "mode 1");
    for (std::int64_t p = 0; p < length; ++p)
        require(hits[static_cast<std::size_t>(p)] == 1, kName, [&] {
            return "element " + std::to_string(p) + " of " + std::to_string(nm) + "/" +
                   std::to_string(nc) + "/" + std::to_string(na) + " addressed " +
                   std::to_string(hits[static_cast<std::size_t>(p)]) + " times";
        });

    std::vector<int> pairs(static_cast<std::size_t>(nm * (nm - 1 > 0 ? nm - 1 : 0)));
    for (std::int64_t i = 1; i <= nm; ++i)
        for (std::int64_t j = 1; j <= nm; ++j) {
            if (i == j) continue;
            const std::int64_t p = position(5, i, j, 0);
            require(p >= 0 && p < static_cast<std::int64_t>(pairs.size()) &&
                        ++pairs[static_cast<std::size_t>(p)] == 1,
                    kName, "mode 5 positions do not cover the molecule pairs once");
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Source in(data, size);
    if (in.chance(200))
        hostile(in);
    else
        tiling(in);
    return 0;
}
