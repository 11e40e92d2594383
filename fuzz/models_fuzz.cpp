// Fuzz target: the completion and defaults routines (VAQ003, GM18, GM18A, GMSA81) and the model 05
// set-up calls (GM05RK, GM05SR), each on a host state decoded from the input.
//
// Beyond the common checks, every routine's own invariants: which words may change and into
// what, pair blocks symmetric, triples complete, and a second call that changes nothing (except
// GM18A with the mode word 100, which may complete more the second time).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "tobrix/tobrix.h"

namespace {

using namespace tobrix::fuzz;

// The counts stay here exactly as drawn, so n can be -1 and s can be negative down to the smallest
// 64-bit value. The routines get those raw values, while every block size and loop bound below
// goes through comps() and sets(), which turn a negative count into zero.
struct Host {
    std::int64_t n = 0, s = 0;
    double marker = 0, tol = 0;
    Word mode = 0;
    // Sizes of the blocks as laid out: per data set for N components, S data sets.
    std::int64_t sets() const { return s > 0 ? s : 0; }
    std::int64_t comps() const { return n > 0 ? n : 0; }
};

// Draws and installs the host settings. The order of the draws is part of the input format: moving
// one changes what every saved input decodes to. The settings must come before the palette, which
// is built from the marker and the tolerance drawn here.
Host settings(Source& in) {
    Host h;
    // The remainder wraps, so a byte of 0 gives -1, 9 gives 8 and 10 gives -1 again.
    h.n = in.below(10) - 1; // -1 .. 8
    h.s = draw_sets(in);
    h.marker = draw_marker(in);
    h.tol = draw_tolerance(in);
    h.mode = draw_mode(in);
    emu::set_component_count(h.n);
    emu::set_marker(h.marker);
    emu::set_tolerance(h.tol);
    emu::set_mode(h.mode);
    return h;
}

// Lays out slot 13 for at least one data set, even when S is zero or negative: with N = 3 and S =
// -1 it still has 3 words. The checks in gmsa81 read the charges of the first data set from it.
void charges(Source& in, const Host& h) {
    emu::layout(13, h.comps() * (h.sets() > 0 ? h.sets() : 1));
    for (std::int64_t x = 0; x < emu::block_words(13); ++x) emu::set_real(13, x, draw_charge(in));
}

// Both snapshots' words of a slot, element by element.
struct Blocks {
    emu::Snapshot before, after;
    // The element number is relative to the start of the slot and is not range checked. The offset
    // is looked up at the time of the call, so a slot must not be laid out again between taking a
    // snapshot and reading it through here.
    Word at(const emu::Snapshot& snap, std::int64_t slot, std::int64_t e) const {
        return snap.store[static_cast<std::size_t>(emu::offset(slot) + e)];
    }
    Word was(std::int64_t slot, std::int64_t e) const { return at(before, slot, e); }
    Word now(std::int64_t slot, std::int64_t e) const { return at(after, slot, e); }
};

// A second call on the result changes nothing.
template <class Routine>
void second_call_changes_nothing(const char* name, Routine routine, std::int64_t s) {
    // The starting point is whatever the checked first call left behind, so this has to run after
    // it with no set-up in between. Only store words are compared; S and the guard words were
    // already checked on the first call.
    const emu::Snapshot first = emu::snapshot();
    routine(&s);
    const auto changes = store_changes(first, emu::snapshot());
    if (!changes.empty())
        fail(name, "second call changed store word " + std::to_string(changes[0].index) + " from " +
                       hex(changes[0].before) + " to " + hex(changes[0].after));
}

// --- VAQ003 ----------------------------------------------------------------------------------

void vaq003(Source& in) {
    // The expected result is computed here word for word from the snapshot before the call, so
    // this check is exact and not just a set of allowed outcomes.
    const Host h = settings(in);
    const Palette p(h.marker, h.tol, {});
    layout_drawn(438, h.comps(), in, p);
    // Two words per component and data set; only the even one of each pair can be replaced.
    layout_drawn(448, 2 * h.comps() * h.sets(), in, p);
    Blocks b;
    b.before = emu::snapshot();
    run_checked("VAQ003", TOBRIX_VAQ003, h.s, {448});
    b.after = emu::snapshot();
    for (std::int64_t e = 0; e < emu::block_words(448); ++e) {
        const Word x = b.was(448, e), y = b.now(448, e);
        // The absolute value makes -marker count as missing too. A negative or NaN marker never
        // matches, and then the whole block must stay as it was.
        const bool missing = e % 2 == 0 && std::fabs(r(x)) == h.marker;
        // The source block has one word per component, shared by all data sets. With N = 3,
        // element 8 is pair 4, which is component 1 of the second data set, so it takes source
        // word 1. With N = 0 the block is empty and the remainder is never formed.
        const Word want = missing ? b.was(438, (e / 2) % h.comps()) : x;
        // Words are compared, not doubles, so a NaN equals itself and a changed NaN payload or
        // zero sign is caught.
        require(y == want, "VAQ003", [&] {
            return "target element " + std::to_string(e) + " is " + hex(y) + ", expected " +
                   hex(want);
        });
    }
    second_call_changes_nothing("VAQ003", TOBRIX_VAQ003, h.s);
}

// --- GM18 and GM18A pair blocks ----------------------------------------------------------------

std::int64_t pair_element(std::int64_t n, std::int64_t s, std::int64_t p, std::int64_t q,
                          std::int64_t c) {
    // The coefficient varies fastest, then p, then q, then the data set. With n = 3, s = 1, p = 2,
    // q = 0 and c = 4 this gives 45 + 0 + 10 + 4 = 59; swapping p and q gives the mirror word, 45
    // + 30 + 0 + 4 = 79.
    return 5 * n * n * s + 5 * n * q + 5 * p + c;
}

// Both directions of every pair equal, each taken from one of the two words before (or +0.0, a
// missing word's replacement); with the mode word 100 from the first word. Diagonal words keep
// their values where the routine does not visit them.
template <std::size_t K>
void check_pairs(const char* name, const Host& h, const Blocks& b,
                 const std::array<std::int64_t, K>& slots, bool diagonal_visited,
                 bool (*estimated)(const Host&, const Blocks&, std::int64_t, std::int64_t,
                                   std::int64_t, std::int64_t, std::int64_t)) {
    const std::int64_t n = h.comps();
    for (const std::int64_t slot : slots)
        for (std::int64_t s = 0; s < h.sets(); ++s)
            for (std::int64_t i = 0; i < n; ++i)
                for (std::int64_t j = i; j < n; ++j)
                    for (std::int64_t c = 0; c < 5; ++c) {
                        const std::int64_t ij = pair_element(n, s, i, j, c);
                        const std::int64_t ji = pair_element(n, s, j, i, c);
                        const auto at = [&](const char* what) {
                            return "slot " + std::to_string(slot) + " pair (" + std::to_string(i) +
                                   ", " + std::to_string(j) + ", " + std::to_string(c) +
                                   ") of data set " + std::to_string(s) + ": " + what;
                        };
                        // On the diagonal both directions are the same word, so the symmetry test
                        // could not notice a change; the word is compared with its old value
                        // instead.
                        if (i == j && !diagonal_visited) {
                            require(b.now(slot, ij) == b.was(slot, ij), name,
                                    [&] { return at("diagonal word changed"); });
                            continue;
                        }
                        // This comes before the exemption for estimates, so even an estimated
                        // value has to be the same in both directions.
                        require(b.now(slot, ij) == b.now(slot, ji), name,
                                [&] { return at("not symmetric"); });
                        // A null callback means the routine makes no estimates. Where an estimate
                        // is allowed its value is not checked further.
                        if (estimated && estimated(h, b, slot, s, i, j, c)) continue;
                        const Word v = b.now(slot, ij);
                        const bool from_first = v == b.was(slot, ij);
                        // Comparing with the word of +0.0 means that -0.0 passes only if one side
                        // already held it. With the mode word 100 a zero is accepted only when it
                        // was the first word, where the lower index comes first.
                        const bool from_second = v == b.was(slot, ji) || v == w(0.0);
                        require(from_first || (h.mode != 100 && from_second), name,
                                [&] { return at("value comes from neither side"); });
                    }
}

// The six permutation words of every triple i <= j <= k are all zero, all non-zero, or equal.
void check_triples(const Host& h, const Blocks& b, std::int64_t slot) {
    const std::int64_t n = h.comps();
    for (std::int64_t s = 0; s < h.sets(); ++s)
        for (std::int64_t i = 0; i < n; ++i)
            for (std::int64_t j = i; j < n; ++j)
                for (std::int64_t k = j; k < n; ++k) {
                    auto t = [&](std::int64_t x, std::int64_t y, std::int64_t z) {
                        // The first index varies fastest: with n = 3 in data set 0, t(2, 0, 1) is
                        // word 2 + 0 + 9 = 11. When indices repeat, several of the six
                        // permutations name the same word.
                        return b.now(slot, n * n * n * s + x + n * y + n * n * z);
                    };
                    const std::array<Word, 6> v{t(k, i, j), t(k, j, i), t(i, j, k),
                                                t(i, k, j), t(j, i, k), t(j, k, i)};
                    int zeros = 0;
                    bool equal = true;
                    for (const Word x : v) {
                        // Zeros are counted as doubles, so 0.0 and -0.0 both count and a mix of
                        // them is still six zeros. A NaN counts as non-zero. One value beside five
                        // zeros gives a count of 5 and fails.
                        zeros += r(x) == 0.0;
                        equal = equal && x == v[0];
                    }
                    require(zeros == 0 || zeros == 6 || equal, "GM18", [&] {
                        return "triple (" + std::to_string(i) + ", " + std::to_string(j) + ", " +
                               std::to_string(k) + ") of slot " + std::to_string(slot) +
                               " left incomplete";
                    });
                }
}

// These lists drive both the layout and the checks. A slot added to one must also go into the list
// that gm18 passes to run_checked, or its changes are reported as lying outside the routine's
// blocks.
constexpr std::array<std::int64_t, 6> kGm18Pairs{188, 189, 190, 191, 192, 194};
constexpr std::array<std::int64_t, 5> kGm18Triples{193, 778, 779, 780, 781};

void gm18(Source& in) {
    const Host h = settings(in);
    const Palette p(h.marker, h.tol, {});
    const std::int64_t n = h.comps();
    for (const std::int64_t slot : kGm18Pairs) layout_drawn(slot, 5 * n * n * h.sets(), in, p);
    // Triples are mostly zero, so that incomplete ones are common.
    for (const std::int64_t slot : kGm18Triples) {
        emu::layout(slot, n * n * n * h.sets());
        // About five words in eight become zero, half of them negative, and the rest come from the
        // palette.
        for (std::int64_t e = 0; e < emu::block_words(slot); ++e)
            emu::set_real(slot, e, in.chance(160) ? (in.chance(128) ? 0.0 : -0.0) : p.draw(in));
    }
    Blocks b;
    b.before = emu::snapshot();
    run_checked("GM18", TOBRIX_GM18, h.s, {188, 189, 190, 191, 192, 194, 193, 778, 779, 780, 781});
    b.after = emu::snapshot();
    check_pairs("GM18", h, b, kGm18Pairs, false, nullptr);
    for (const std::int64_t slot : kGm18Triples) check_triples(h, b, slot);
    second_call_changes_nothing("GM18", TOBRIX_GM18, h.s);
}

constexpr std::array<std::int64_t, 5> kGm18aPairs{166, 167, 168, 169, 171};

// Coefficient 0 of slots 166 and 167 may hold an estimate, or 0.0 for slot 166, when slot 166 was
// missing on both sides. The estimate is never formed from a missing input, so slot 167 then
// keeps one of its own words.
bool gm18a_estimated(const Host& h, const Blocks& b, std::int64_t slot, std::int64_t s,
                     std::int64_t i, std::int64_t j, std::int64_t c) {
    // Answers for both slots from the old words of slot 166 alone, because a missing pair there is
    // what triggers the estimate. A NaN marker equals nothing, so no pair then counts as missing
    // and every value must come from one of its sides.
    if (c != 0 || (slot != 166 && slot != 167)) return false;
    const std::int64_t n = h.comps();
    const bool both_missing = r(b.was(166, pair_element(n, s, i, j, 0))) == h.marker &&
                              r(b.was(166, pair_element(n, s, j, i, 0))) == h.marker;
    if (!both_missing) return false;
    if (slot == 166) return true;
    // Both members of the pair need a value in slot 165 and in slot 170. These blocks hold one
    // word per component with no data set part, so the element is simply the component number.
    for (const std::int64_t e : {i, j})
        if (r(b.was(165, e)) == h.marker || r(b.was(170, e)) == h.marker) return false;
    return true;
}

void gm18a(Source& in) {
    const Host h = settings(in);
    const Palette p(h.marker, h.tol, {});
    const std::int64_t n = h.comps();
    charges(in, h);
    layout_drawn(165, n, in, p);
    layout_drawn(170, n, in, p);
    for (const std::int64_t slot : kGm18aPairs) {
        emu::layout(slot, 5 * n * n * h.sets());
        // Coefficient 0 of slot 166 is the marker often enough to reach the estimate.
        for (std::int64_t e = 0; e < emu::block_words(slot); ++e)
            emu::set_real(slot, e,
                          slot == 166 && e % 5 == 0 && in.chance(128) ? h.marker : p.draw(in));
    }
    Blocks b;
    b.before = emu::snapshot();
    run_checked("GM18A", TOBRIX_GM18A, h.s, {166, 167, 168, 169, 171});
    b.after = emu::snapshot();
    // This routine does visit the diagonal, so diagonal words go through the same rules as the
    // others and may become an estimate or +0.0.
    check_pairs("GM18A", h, b, kGm18aPairs, true, gm18a_estimated);
    // With the mode word 100 a pair mirrored with the marker is estimated on the next call.
    if (h.mode != 100) second_call_changes_nothing("GM18A", TOBRIX_GM18A, h.s);
}

// --- GMSA81 ----------------------------------------------------------------------------------

void gmsa81(Source& in) {
    const Host h = settings(in);
    const Palette p(h.marker, h.tol, {});
    const std::int64_t n = h.comps(), sets = h.sets();
    charges(in, h);
    layout_drawn(364, n, in, p);
    // About half the words are the marker, so that given and missing words meet in many
    // combinations.
    for (const std::int64_t slot : {212, 213, 206}) {
        emu::layout(slot, n * sets);
        for (std::int64_t e = 0; e < n * sets; ++e)
            emu::set_real(slot, e, in.chance(128) ? h.marker : p.draw(in));
    }
    emu::layout(205, 5 * n * sets);
    for (std::int64_t e = 0; e < 5 * n * sets; ++e)
        emu::set_real(205, e, in.chance(128) ? h.marker : p.draw(in));
    for (const std::int64_t slot : {204, 207}) {
        emu::layout(slot, n * n * sets);
        for (std::int64_t e = 0; e < n * n * sets; ++e)
            emu::set_real(slot, e, in.chance(128) ? h.marker : p.draw(in));
    }
    Blocks b;
    b.before = emu::snapshot();
    // The two host areas are allowed as a whole here because the routine stores constants in them;
    // the loop over the changes below narrows that to the exact words.
    run_checked("GMSA81", TOBRIX_GMSA81, h.s, {204, 205, 206, 207, 212, 213},
                {"HOLVEN_MSDIEL", "HOLVEN_FRENE"});
    b.after = emu::snapshot();
    // The constants must match bit for bit, and they are required even when N or S leaves no data
    // to work on.
    require(emu::msdiel(0) == w(8.841941281728557e-12) &&
                emu::msdiel(1) == w(0.014500778206495982) &&
                emu::frene(0) == w(3.153384098428013e+23),
            "GMSA81", "physical constants");
    for (const emu::Change& c : emu::diff(b.before, b.after))
        require((c.area == "HOLVEN_MSDIEL" && c.index <= 1) ||
                    (c.area == "HOLVEN_FRENE" && c.index == 0) || c.area == "KEL_PLEX",
                "GMSA81", "word " + std::to_string(c.index) + " of " + c.area + " changed");

    // Per-component blocks: only missing words change; slot 205 only coefficient 0 of molecules;
    // a missing source leaves slot 213 missing.
    for (std::int64_t s = 0; s < sets; ++s)
        for (std::int64_t i = 0; i < n; ++i) {
            // Per-component blocks are indexed by data set and component. With n = 4, s = 1 and i
            // = 2 this is 6, so the five words of slot 205 are 30 to 34 and only word 30 may
            // change.
            const std::int64_t e = n * s + i;
            // The charge comes from the first data set whatever s is.
            const double z = r(b.was(13, i));
            for (const std::int64_t slot : {212, 213, 206}) {
                const bool missing = r(b.was(slot, e)) == h.marker;
                require(b.now(slot, e) == b.was(slot, e) || missing, "GMSA81",
                        [&] { return "given word of slot " + std::to_string(slot) + " changed"; });
            }
            if (r(b.was(213, e)) == h.marker && r(b.was(364, i)) == h.marker)
                require(b.now(213, e) == b.was(213, e), "GMSA81",
                        "slot 213 filled from a missing source");
            for (std::int64_t c = 0; c < 5; ++c) {
                // A charge of -0.0 also counts as zero here, but NaN does not. The condition only
                // permits a change and does not demand one.
                const bool may = c == 0 && z == 0.0 && r(b.was(205, 5 * e)) == h.marker;
                require(may || b.now(205, 5 * e + c) == b.was(205, 5 * e + c), "GMSA81",
                        [&] { return "slot 205 word " + std::to_string(5 * e + c) + " changed"; });
            }
        }
    // Pair blocks: symmetric, no missing word left, each value from one side or 0.0.
    for (const std::int64_t slot : {204, 207})
        for (std::int64_t s = 0; s < sets; ++s)
            for (std::int64_t i = 0; i < n; ++i)
                for (std::int64_t j = i; j < n; ++j) {
                    // The two words of a pair: with n = 3, s = 1, i = 0 and j = 2 they are 15 and
                    // 11. On the diagonal they are the same word.
                    const std::int64_t a = n * n * s + n * j + i, c = n * n * s + n * i + j;
                    const Word v = b.now(slot, a);
                    const auto at = [&](const std::string& what) {
                        return "slot " + std::to_string(slot) + " pair (" + std::to_string(i) +
                               ", " + std::to_string(j) + "): " + what;
                    };
                    require(v == b.now(slot, c), "GMSA81", [&] { return at("not symmetric"); });
                    // (A marker of 0.0 is the replacement itself.)
                    require(r(v) != h.marker || r(v) == 0.0, "GMSA81",
                            [&] { return at("still missing, " + hex(v)); });
                    // Unlike check_pairs, this accepts either side whatever the mode word is.
                    require(v == b.was(slot, a) || v == b.was(slot, c) || v == w(0.0), "GMSA81",
                            [&] { return at("value from neither side"); });
                }
    second_call_changes_nothing("GMSA81", TOBRIX_GMSA81, h.s);
}

// --- GM05RK and GM05SR --------------------------------------------------------------------------

void gm05(Source& in, bool rk) {
    const char* name = rk ? "GM05RK" : "GM05SR";
    const auto routine = rk ? TOBRIX_GM05RK : TOBRIX_GM05SR;
    const Host h = settings(in);
    const std::int64_t n = h.comps(), sets = h.sets();
    const Palette p(h.marker, h.tol, {});
    layout_drawn(13, n * sets, in, p);
    layout_drawn(28, 3 * n * sets, in, p);
    layout_drawn(1451, n * sets, in, p);
    // The sibling may lower N between the calls; the host's blocks stay large enough.
    const std::int64_t lower = in.chance(64) ? in.below(n + 1) : -1;
    // A negative value means no hook. Otherwise the new count lies between 0 and N, both included,
    // so it can also leave N unchanged.
    if (lower >= 0)
        emu::set_gm05_hook([lower](const emu::Gm05Call&) { emu::set_component_count(lower); });
    // The component count may change only when the hook does it. Neither call lists a slot, so
    // these routines may not change the store at all.
    if (lower >= 0)
        run_checked(name, routine, h.s, {}, {"KEL_NCOMP"});
    else
        run_checked(name, routine, h.s, {});
    const auto& calls = emu::gm05_calls();
    // One sibling call per data set, or none with the mode word 100. A zero or negative S also
    // gives none.
    const std::size_t want = h.mode == 100 ? 0 : static_cast<std::size_t>(sets);
    require(calls.size() == want, name,
            std::to_string(calls.size()) + " sibling calls, expected " + std::to_string(want));
    for (const emu::Gm05Call& c : calls) {
        require(c.mode == (rk ? 0 : 2), name, "mode " + std::to_string(c.mode));
        // The address itself must be that of the host's count, so that a count lowered during one
        // call is what the next one sees.
        require(c.n_address == emu::component_count_cell(), name, "N passed as a copy");
        for (const auto& [address, slot] :
             {std::pair{c.charge, 13}, {c.three, 28}, {c.one, 1451}}) {
            // Turns the address back into an element of its slot. The upper bound is inclusive
            // because with N = 0 the block is empty and its start is also its end.
            const std::int64_t at = emu::store_index(address) - emu::offset(slot);
            require(at >= 0 && at <= emu::block_words(slot), name,
                    "section outside the block of slot " + std::to_string(slot));
        }
    }
}

} // namespace

// The first input byte seeds the generator and the second picks the target: a value of 8 leaves 2
// and runs gm18a. Changing the number of cases sends saved inputs to other targets. The reset
// comes before any set-up, so that a result depends on this input alone and can be reproduced.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Source in(data, size);
    emu::reset();
    switch (in.below(6)) {
    case 0:
        vaq003(in);
        break;
    case 1:
        gm18(in);
        break;
    case 2:
        gm18a(in);
        break;
    case 3:
        gmsa81(in);
        break;
    case 4:
        gm05(in, true);
        break;
    default:
        gm05(in, false);
        break;
    }
    return 0;
}
