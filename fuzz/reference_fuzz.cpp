// Fuzz target: every routine of the library against the plain reference of tests/reference.
//
// The input decodes into one host state, laid out twice (decoding is deterministic): the
// library's routine runs on the first copy, the reference's on the second, each with the same
// gate answers and the same sibling behaviour. Required identical, word for word: the whole
// store and every host and sibling block afterwards, every gate call with all eight arguments in
// order, every printed line, every call of the sibling routine; for STORE2, every position.
//
// The states reach every path of the library: mostly N <= 12, sometimes up to 40 (past the tile
// sizes of the model routines) and sometimes past 1024 components, mostly molecules (the
// electrolyte routines' scanned members); index numbers in order, shuffled, repeated, out of
// range and not finite; blocks mostly quiet (long runs of pairs without a warning) or drawn
// from the palette; a gate that answers yes, no or mixed, and may change the tolerance, the
// mode word or a switch as it answers, in long quiet runs too, whose values may lie near the
// default on either side of the tolerance; the mode word 100 and others.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "reference.h"
#include "tobrix/tobrix.h"

namespace {

using namespace tobrix::fuzz;
namespace ref = tobrix::reference;

using Routine = void (*)(const std::int64_t*) noexcept;

enum class Family { electrolyte, setup, gm18, gm18a, gmsa81, vaq003, store2 };

struct Target {
    const char* name;
    Routine library;
    Routine reference;
    Family family;
    // Electrolyte routines: the phase-1 block (stride and field of its values) and the packed
    // block.
    std::int64_t pair_slot, stride, field, packed_slot;
};

const Target kTargets[] = {
    {"GM081", TOBRIX_GM081, ref::gm081, Family::electrolyte, 178, 1, 0, 179},
    {"GM081E", TOBRIX_GM081E, ref::gm081e, Family::electrolyte, 480, 8, 2, 179},
    {"GM051E", TOBRIX_GM051E, ref::gm051e, Family::electrolyte, 480, 8, 2, 1459},
    {"GM05RK", TOBRIX_GM05RK, ref::gm05rk, Family::setup, 0, 0, 0, 0},
    {"GM05SR", TOBRIX_GM05SR, ref::gm05sr, Family::setup, 0, 0, 0, 0},
    {"GM18", TOBRIX_GM18, ref::gm18, Family::gm18, 0, 0, 0, 0},
    {"GM18A", TOBRIX_GM18A, ref::gm18a, Family::gm18a, 0, 0, 0, 0},
    {"GMSA81", TOBRIX_GMSA81, ref::gmsa81, Family::gmsa81, 0, 0, 0, 0},
    {"VAQ003", TOBRIX_VAQ003, ref::vaq003, Family::vaq003, 0, 0, 0, 0},
    {"STORE2", nullptr, nullptr, Family::store2, 0, 0, 0, 0},
};

// Words of a record that no routine may touch: a signalling NaN that shows a stray write.
constexpr Word kUntouched = static_cast<Word>(0x7FF4'0000'0000'F00Dull);

// How a block's words are drawn: each from the palette; mostly one common value (a default,
// zero, the marker) with a palette value now and then, which gives long quiet runs; each one
// of two values, which agree with each other whichever way a pair takes them; or each near the
// common value, a few tolerances `other` at most to either side, so that a tolerance the gate
// changes in a quiet run changes which side a pair takes.
struct Fill {
    int kind; // 0 palette, 1 mostly common, 2 two values, 3 near the common value
    double common, other;
    int sprinkle; // in 256: a palette value in place of the common or the other one
};

// Quiet: the common value is the first of `commons` (the block's default) and the other one is
// not negative, so that only the palette's values draw warnings; values near the default, within
// `near` tolerances, only where near is positive (a system of ordinary size: in a large one the
// warnings they draw would cost seconds).
Fill draw_fill(Source& in, const Palette& p, std::initializer_list<double> commons, bool quiet,
               double near = 0.0) {
    if (quiet) {
        const int kind = 1 + static_cast<int>(in.below(near > 0.0 ? 3 : 2));
        return {kind, *commons.begin(),
                kind == 2   ? std::fabs(p.draw(in))
                : kind == 3 ? near
                            : 0.0,
                4};
    }
    const double common = commons.begin()[in.below(static_cast<std::int64_t>(commons.size()))];
    const int kind = static_cast<int>(in.below(3));
    return {kind, common, kind == 2 ? p.draw(in) : 0.0, 16};
}

double draw_value(Source& in, const Palette& p, const Fill& f) {
    switch (f.kind) {
    case 1:
        return in.chance(f.sprinkle) ? p.draw(in) : f.common;
    case 2:
        return in.chance(f.sprinkle) ? p.draw(in) : in.chance(128) ? f.common : f.other;
    case 3:
        return in.chance(f.sprinkle)
                   ? p.draw(in)
                   : f.common + f.other * in.pick<double>({0.0, 0.25, -0.5, 0.75, -1.0, 1.5, -3.0});
    default:
        return p.draw(in);
    }
}

// Lays out `words` words for slot; elements first, first + step, ... are drawn, the others
// hold kUntouched.
void layout_filled(std::int64_t slot, std::int64_t words, Source& in, const Palette& p,
                   const Fill& f, std::int64_t first = 0, std::int64_t step = 1) {
    emu::layout(slot, std::max<std::int64_t>(words, 0), step == 1 ? 0 : kUntouched);
    Word* const block = emu::store() + emu::offset(slot); // the emulator's checks cost too much
    for (std::int64_t e = first; e < words; e += step) block[e] = w(draw_value(in, p, f));
}

// The gate's policy: its answer to call k, and the host settings it changes as it answers.
struct Gate {
    int kind = 0; // 0 yes, 1 no, 2 by call bits, 3 by message number bits, 4 odd non-zero
    Word odd = 1;
    std::array<std::uint8_t, 8> bits{};
    std::vector<emu::HostChange> changes;

    Word answer(std::size_t k, const emu::GateCall& c) const {
        switch (kind) {
        case 1:
            return 0;
        case 2:
            return bits[k / 8 % 8] >> (k % 8) & 1;
        case 3:
            return bits[0] >> (c.number & 7) & 1;
        case 4:
            return odd;
        default:
            return 1;
        }
    }
};

Gate draw_gate(Source& in, double tol) {
    Gate g;
    g.kind = static_cast<int>(in.below(5));
    g.odd = in.pick<Word>({-1, 2, std::numeric_limits<Word>::min(), 256});
    for (auto& b : g.bits) b = in.byte();
    // Changes at the first calls, and now and then far into a long run of warnings; the
    // tolerance raised, lowered below the distances of the values near the default, or made
    // NaN.
    if (in.chance(96)) {
        const int n = 1 + static_cast<int>(in.below(4));
        for (int k = 0; k < n; ++k) {
            const std::size_t call =
                static_cast<std::size_t>(in.chance(208) ? 1 + in.below(24) : 1 + in.below(250));
            using What = emu::HostChange::What;
            const What what = in.pick<What>({What::tolerance, What::mode, What::debug_switch});
            const Word value = what == What::tolerance
                                   ? w(in.pick<double>({0.0, 0.5, 10 * tol, kNaN, tol, tol / 4,
                                                        0.6 * tol, 2 * tol}))
                               : what == What::mode ? in.pick<Word>({100, 0, 99})
                                                    : in.pick<Word>({0, 1});
            g.changes.push_back({call, what, value, in.pick<std::int64_t>({71, 74})});
        }
    }
    return g;
}

// STORE2's arguments, one set of eleven.
struct Store2Args {
    std::int64_t mode, i, j, k, nm, nc, na, r1, r2, r3;
};

std::int64_t draw_argument(Source& in) {
    if (in.chance(192)) return in.below(9) - 1;
    return in.pick<std::int64_t>({std::numeric_limits<std::int64_t>::max(),
                                  std::numeric_limits<std::int64_t>::min(), 1 << 20, -(1 << 20),
                                  static_cast<std::int64_t>(in.bits())});
}

struct Host {
    const Target* target = nullptr;
    std::int64_t n = 0, s = 0;
    Gate gate;
    std::vector<std::int64_t> gm05_counts; // N set by the sibling's call k
    std::vector<Store2Args> store2;
};

// --- Electrolyte routines ------------------------------------------------------------------

constexpr std::int64_t kIndexSlot[3] = {182, 181, 180}; // molecules, cations, anions

int kind_of(double z) {
    return z == 0.0 ? 0 : z < 0.0 ? 2 : 1;
}

void electrolyte(Source& in, Host& h) {
    const Target& t = *h.target;
    // Mostly small systems; now and then one past the member lists' capacity, mostly molecules
    // (GM081 and GM081E: GM051E differs from GM081E only in what phase 2 does not have, the 0.1
    // substitution, and a large state costs the better part of a second).
    const bool large = in.chance(2) && t.packed_slot == 179;
    std::vector<emu::Component> comps;
    if (large) {
        h.n = 1025 + in.below(8);
        comps.assign(static_cast<std::size_t>(h.n), {"", 0.0});
        const std::int64_t ions = in.below(9);
        for (std::int64_t k = 0; k < ions; ++k)
            comps[in.bits() % static_cast<std::uint64_t>(h.n)].charge = in.chance(128) ? 1.0 : -1.0;
        if (h.s > 1 && t.stride > 1) h.s = 1; // the store holds one data set of 8 N^2 words
        // A tolerance that makes most pairs quiet: a negative one would call for a warning at
        // every pair.
        emu::set_tolerance(in.pick<double>({1e-6, 1e-6, 0.01, 0.0}));
    } else {
        h.n = in.chance(224) ? in.below(13) : 13 + in.below(28);
        for (std::int64_t x = 0; x < h.n; ++x) comps.push_back({"", draw_charge(in)});
    }
    // Long quiet runs in a system of ordinary size: its runs go on the lanes.
    const bool quiet = large || (h.n > 4 && in.chance(64));
    if (quiet && !large) emu::set_tolerance(in.pick<double>({1e-6, 1e-6, 0.01, 0.1}));
    emu::set_components(comps);
    std::int64_t count[3] = {0, 0, 0};
    std::vector<int> kind;
    for (const emu::Component& c : comps) ++count[kind.emplace_back(kind_of(c.charge))];
    for (std::int64_t x = 0; x < h.n; ++x) emu::set_id_words(x, draw_id_word(in), draw_id_word(in));

    // Numbering: in order (as laid out), shuffled within a kind, some numbers repeated or
    // spoilt; the other kinds' blocks sometimes hold junk that must not be read.
    const int numbering = static_cast<int>(in.below(4));
    for (std::int64_t x = 0; x < h.n; ++x) {
        const int k = kind[static_cast<std::size_t>(x)];
        const std::int64_t slot = kIndexSlot[k];
        if (numbering == 1 && in.chance(large ? 8 : 96))
            for (std::int64_t y = x + 1 + in.below(4); y < h.n; ++y)
                if (kind[static_cast<std::size_t>(y)] == k) {
                    const double other = emu::real(slot, y);
                    emu::set_real(slot, y, emu::real(slot, x));
                    emu::set_real(slot, x, other);
                    break;
                }
        if (numbering == 2 && in.chance(large ? 4 : 32))
            emu::set_real(slot, x, static_cast<double>(1 + in.below(count[k] + 1)));
        if (numbering == 3 && in.chance(large ? 4 : 40))
            emu::set_real(slot, x, spoilt_index(in, emu::real(slot, x), count[k]));
        if (!large)
            for (int other = 0; other < 3; ++other)
                if (other != k && in.chance(32)) emu::set_real(kIndexSlot[other], x, kNaN);
    }

    const double marker = emu::marker(), tol = emu::tolerance();
    draw_warning_settings(in, h.n);

    const Palette p(marker, tol, {0.3, 0.2, 0.1});
    emu::layout(360, h.n);
    for (std::int64_t x = 0; x < h.n; ++x)
        emu::set_real(
            360, x,
            in.pick<double>({0.0, 1.0, marker, std::nextafter(marker, -kInf), kNaN, p.draw(in)}));
    const std::int64_t sets = h.s > 0 ? h.s : 0;
    layout_filled(t.pair_slot, t.stride * h.n * h.n * sets, in, p,
                  draw_fill(in, p, {0.3, 0.2}, quiet, large ? 0.0 : tol), t.field, t.stride);
    const std::int64_t nm = count[0], nc = count[1], na = count[2];
    layout_filled(t.packed_slot, nc * na * (2 * nm + nc + na - 2) * sets, in, p,
                  draw_fill(in, p, {0.2, 0.3}, quiet, large ? 0.0 : tol));

    // Something in the whole message buffer, and junk in the size cells.
    emu::set_message_buffer(std::string(240, '?') + std::string(560, '#'));
    emu::set_size_cells({-1, 7, static_cast<Word>(in.bits()), 0, 3, -9});
    h.gate = draw_gate(in, tol);
}

// --- The other routines --------------------------------------------------------------------

std::int64_t draw_model_n(Source& in) {
    return in.chance(224) ? in.below(14) - 1 : 13 + in.below(28);
}

void setup(Source& in, Host& h) {
    h.n = in.below(14) - 1;
    emu::set_component_count(h.n);
    if (in.chance(128)) h.s = in.below(8);
    const std::int64_t most = 12 * (h.s > 0 ? h.s : 1);
    const Palette p(emu::marker(), emu::tolerance(), {});
    layout_drawn(13, most, in, p);
    layout_drawn(28, 3 * most, in, p);
    layout_drawn(1451, most, in, p);
    for (int k = 0; k < 8; ++k) h.gm05_counts.push_back(in.below(14) - 1);
}

void gm18(Source& in, Host& h) {
    h.n = draw_model_n(in);
    emu::set_component_count(h.n);
    const std::int64_t n = std::max<std::int64_t>(h.n, 0), sets = h.s > 0 ? h.s : 0;
    const Palette p(emu::marker(), emu::tolerance(), {});
    for (const std::int64_t slot : {188, 189, 190, 191, 192, 194})
        layout_filled(slot, 5 * n * n * sets, in, p,
                      draw_fill(in, p, {0.0, emu::marker(), -0.0}, false));
    for (const std::int64_t slot : {193, 778, 779, 780, 781})
        layout_filled(slot, n * n * n * sets, in, p, draw_fill(in, p, {0.0, -0.0}, false));
}

void gm18a(Source& in, Host& h) {
    h.n = draw_model_n(in);
    emu::set_component_count(h.n);
    const std::int64_t n = std::max<std::int64_t>(h.n, 0), sets = h.s > 0 ? h.s : 0;
    const Palette p(emu::marker(), emu::tolerance(), {});
    emu::layout(13, n);
    for (std::int64_t x = 0; x < n; ++x) emu::set_real(13, x, draw_charge(in));
    for (const std::int64_t slot : {165, 170})
        layout_filled(slot, n, in, p, draw_fill(in, p, {emu::marker(), 1.0}, false));
    for (const std::int64_t slot : {166, 167, 168, 169, 171})
        layout_filled(slot, 5 * n * n * sets, in, p,
                      draw_fill(in, p, {0.0, emu::marker(), -0.0}, false));
}

void gmsa81(Source& in, Host& h) {
    h.n = draw_model_n(in);
    emu::set_component_count(h.n);
    const std::int64_t n = std::max<std::int64_t>(h.n, 0), sets = h.s > 0 ? h.s : 0;
    const Palette p(emu::marker(), emu::tolerance(), {});
    emu::layout(13, n);
    for (std::int64_t x = 0; x < n; ++x) emu::set_real(13, x, draw_charge(in));
    const auto fill = [&] { return draw_fill(in, p, {emu::marker(), 0.5}, false); };
    layout_filled(364, n, in, p, fill());
    for (const std::int64_t slot : {206, 212, 213}) layout_filled(slot, n * sets, in, p, fill());
    layout_filled(205, 5 * n * sets, in, p, fill());
    for (const std::int64_t slot : {204, 207}) layout_filled(slot, n * n * sets, in, p, fill());
}

void vaq003(Source& in, Host& h) {
    h.n = draw_model_n(in);
    emu::set_component_count(h.n);
    const std::int64_t n = std::max<std::int64_t>(h.n, 0), sets = h.s > 0 ? h.s : 0;
    const Palette p(emu::marker(), emu::tolerance(), {});
    layout_filled(438, n, in, p, draw_fill(in, p, {emu::marker(), -emu::marker()}, false));
    layout_filled(448, 2 * n * sets, in, p,
                  draw_fill(in, p, {emu::marker(), -emu::marker()}, false));
}

// Lays out the host state. Decoding twice from the same bytes gives the same state.
Host decode(const std::uint8_t* data, std::size_t size) {
    Source in(data, size);
    emu::reset();
    Host h;
    h.target = &kTargets[in.below(std::size(kTargets))];
    h.s = draw_sets(in);
    emu::set_marker(draw_marker(in));
    emu::set_tolerance(draw_tolerance(in));
    emu::set_mode(draw_mode(in));
    switch (h.target->family) {
    case Family::electrolyte:
        electrolyte(in, h);
        break;
    case Family::setup:
        setup(in, h);
        break;
    case Family::gm18:
        gm18(in, h);
        break;
    case Family::gm18a:
        gm18a(in, h);
        break;
    case Family::gmsa81:
        gmsa81(in, h);
        break;
    case Family::vaq003:
        vaq003(in, h);
        break;
    case Family::store2:
        for (int k = 0; k < 16; ++k)
            h.store2.push_back({in.pick<std::int64_t>({1, 2, 3, 4, 5, 0, 6, -1, draw_argument(in)}),
                                draw_argument(in), draw_argument(in), draw_argument(in),
                                draw_argument(in), draw_argument(in), draw_argument(in),
                                draw_argument(in), draw_argument(in), draw_argument(in)});
        break;
    }
    return h;
}

// --- One run and the comparison ------------------------------------------------------------

struct Outcome {
    std::string what; // the routine and the state's size, for a report
    emu::Snapshot after;
    std::vector<emu::GateCall> gate;
    std::vector<emu::Printed> printed;
    std::vector<emu::Gm05Call> gm05;
    std::vector<std::int64_t> positions;
};

Outcome run(const std::uint8_t* data, std::size_t size, bool library) {
    const Host h = decode(data, size);
    const Target& t = *h.target;
    Outcome out;
    out.what =
        std::string(t.name) + " (N = " + std::to_string(h.n) + ", S = " + std::to_string(h.s) + ")";
    if (t.family == Family::store2) {
        for (const Store2Args& a : h.store2) {
            std::int64_t p = 0;
            (library ? TOBRIX_STORE2 : ref::store2)(&a.mode, &a.i, &a.j, &a.k, &p, &a.nm, &a.nc,
                                                    &a.na, &a.r1, &a.r2, &a.r3);
            out.positions.push_back(p);
        }
        return out;
    }
    std::size_t calls = 0;
    emu::set_gate_changes(h.gate.changes,
                          [&](const emu::GateCall& c) { return h.gate.answer(calls++, c); });
    std::size_t sibling = 0;
    emu::set_gm05_hook([&](const emu::Gm05Call&) {
        emu::set_component_count(h.gm05_counts[sibling++ % h.gm05_counts.size()]);
    });
    std::int64_t s = h.s;
    (library ? t.library : t.reference)(&s);
    const char* who = library ? "library" : "reference";
    require(s == h.s, t.name, [&] { return std::string("S written by the ") + who; });
    const auto guards = emu::damaged_guards();
    require(guards.empty(), t.name, [&] {
        return std::string("the ") + who + " overwrote a guard word of slot " +
               std::to_string(guards[0].slot);
    });
    out.after = emu::snapshot();
    out.gate = emu::gate_calls();
    out.printed = emu::printed();
    out.gm05 = emu::gm05_calls();
    return out;
}

std::string describe(const emu::GateCall& g) {
    return g.ident_text() + " class " + std::to_string(g.cls) + " number " +
           std::to_string(g.number) + " globals " + std::to_string(g.glob10) + "," +
           std::to_string(g.glob7) + (g.glob10_is_host_word ? "" : " (not the host's word 10)") +
           (g.glob7_is_host_word ? "" : " (not the host's word 7)") + " constants " +
           std::to_string(g.c0) + "," + std::to_string(g.c1) + "," + std::to_string(g.c2);
}

bool same(const emu::GateCall& a, const emu::GateCall& b) {
    return a.ident == b.ident && a.cls == b.cls && a.number == b.number && a.glob10 == b.glob10 &&
           a.glob7 == b.glob7 && a.c0 == b.c0 && a.c1 == b.c1 && a.c2 == b.c2 &&
           a.glob10_is_host_word == b.glob10_is_host_word &&
           a.glob7_is_host_word == b.glob7_is_host_word;
}

// Every call gets one mode cell, outside the store, holding the mode of the moment; the rest of
// the call is the same in both.
void compare_sibling_calls(const char* name, const Outcome& lib, const Outcome& ref) {
    require(lib.gm05.size() == ref.gm05.size(), name, [&] {
        return std::to_string(lib.gm05.size()) + " sibling calls from the library, " +
               std::to_string(ref.gm05.size()) + " from the reference";
    });
    for (std::size_t k = 0; k < lib.gm05.size(); ++k) {
        const emu::Gm05Call &a = lib.gm05[k], &b = ref.gm05[k];
        require(a.mode == b.mode && a.n_address == b.n_address && a.charge == b.charge &&
                    a.three == b.three && a.one == b.one,
                name, [&] { return "sibling call " + std::to_string(k + 1) + " differs"; });
        require(a.mode_address == lib.gm05[0].mode_address && a.mode_address != nullptr &&
                    emu::store_index(a.mode_address) < 0,
                name, [&] { return "sibling call " + std::to_string(k + 1) + ": mode cell"; });
    }
}

void compare(const char* name, const Outcome& lib, const Outcome& ref) {
    require(lib.positions == ref.positions, name, [&] {
        std::size_t k = 0;
        while (lib.positions[k] == ref.positions[k]) ++k;
        return "position " + std::to_string(k) + ": library " + std::to_string(lib.positions[k]) +
               ", reference " + std::to_string(ref.positions[k]);
    });
    const auto& x = lib.after;
    const auto& y = ref.after;
    const bool equal = x.store == y.store && x.ipoff1 == y.ipoff1 && x.ipoff4 == y.ipoff4 &&
                       x.ncomp == y.ncomp && x.global == y.global && x.rglob == y.rglob &&
                       x.errtwo == y.errtwo && x.dbgout == y.dbgout && x.ppsclr == y.ppsclr &&
                       x.msdiel == y.msdiel && x.frene == y.frene && x.errout == y.errout;
    require(equal, name, [&] {
        const std::vector<emu::Change> changes = emu::diff(lib.after, ref.after);
        const emu::Change& c = changes[0];
        return std::to_string(changes.size()) + " words differ; first " + c.area + " " +
               std::to_string(c.index) + ": library " + hex(c.before) + ", reference " +
               hex(c.after);
    });
    const std::size_t calls = std::min(lib.gate.size(), ref.gate.size());
    for (std::size_t k = 0; k < calls; ++k)
        require(same(lib.gate[k], ref.gate[k]), name, [&] {
            return "gate call " + std::to_string(k + 1) + ": library " + describe(lib.gate[k]) +
                   "; reference " + describe(ref.gate[k]);
        });
    require(lib.gate.size() == ref.gate.size(), name, [&] {
        return std::to_string(lib.gate.size()) + " gate calls from the library, " +
               std::to_string(ref.gate.size()) + " from the reference";
    });
    require(lib.printed.size() == ref.printed.size(), name, [&] {
        return std::to_string(lib.printed.size()) + " warnings printed by the library, " +
               std::to_string(ref.printed.size()) + " by the reference";
    });
    for (std::size_t k = 0; k < lib.printed.size(); ++k)
        require(lib.printed[k].nlines == ref.printed[k].nlines &&
                    lib.printed[k].lines == ref.printed[k].lines,
                name, [&] {
                    std::string what = "warning " + std::to_string(k + 1) + " differs:";
                    for (const std::string& l : lib.printed[k].lines) what += "\n  lib |" + l + "|";
                    for (const std::string& l : ref.printed[k].lines) what += "\n  ref |" + l + "|";
                    return what;
                });
    compare_sibling_calls(name, lib, ref);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Outcome lib = run(data, size, true);
    const Outcome ref = run(data, size, false);
    compare(lib.what.c_str(), lib, ref);
    // What the emulator logged is freed within the run, so that libFuzzer's leak check does not
    // run every input a second time.
    emu::reset();
    return 0;
}
