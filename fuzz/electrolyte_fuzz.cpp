// Fuzz target: the electrolyte NRTL pair routines GM081, GM081E and GM051E on host states decoded
// from the input: mixed and odd charges, index numbers sometimes out of range, repeated or not
// finite, values around the defaults, the tolerance and the marker, and a gate that answers by
// the input.
//
// Checked: the common checks; the size cells against the charges; both directions of every pair
// equal afterwards, each from one of its two words before (or 0.1, GM081E's substitution), and
// every word of no visited pair untouched; a second call changes nothing; the gate answering 0,
// 1 or by the input leaves the same store and is asked the same questions; each warning prints
// 3 lines of 80 printable columns into lines 1 to 3 of the buffer only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tobrix/tobrix.h"

namespace {

using namespace tobrix::fuzz;

struct Routine {
    const char* name;
    void (*call)(const std::int64_t*);
    std::int64_t pair_slot, stride, field; // phase 1: word stride*(s*N*N + j*N + i) + field
    std::int64_t packed_slot;
    const char* ident;
    bool substitutes; // GM081E's 0.1
};

const Routine kRoutines[] = {
    {"GM081", TOBRIX_GM081, 178, 1, 0, 179, "GM08    1       ", false},
    {"GM081E", TOBRIX_GM081E, 480, 8, 2, 179, "GM08    1       ", true},
    {"GM051E", TOBRIX_GM051E, 480, 8, 2, 1459, "GM05    1E      ", false},
};

constexpr double kSubstitute = 0.1;
constexpr std::int64_t kMaxN = 8;

struct Host {
    const Routine* routine;
    std::int64_t n, s;
    double marker, tol;
    std::array<int, kMaxN> kind{};         // 0 molecule, 1 cation, 2 anion
    std::array<std::int64_t, kMaxN> num{}; // 0: takes part in no packed pair
    std::int64_t count[3]{};
    std::vector<std::uint8_t> gate_bits;
    std::int64_t sets() const { return s > 0 ? s : 0; }
    std::int64_t length() const { // one data set's part of the packed block
        const std::int64_t nm = count[0], nc = count[1], na = count[2];
        return nc * na * (2 * nm + nc + na - 2);
    }
};

constexpr std::int64_t kIndexSlot[3] = {182, 181, 180};

// An index-block real for a member of rank `rank` among `count`: mostly right, sometimes not.
double draw_index(Source& in, std::int64_t rank, std::int64_t count) {
    if (!in.chance(40)) return static_cast<double>(rank);
    return spoilt_index(in, static_cast<double>(rank), count);
}

// The number a component takes part in the packed pairs with, 0 for none.
std::int64_t number_of(double index, std::int64_t count) {
    const double u = index + 0.01;
    if (!(u >= 1.0 && u < static_cast<double>(count) + 1.0)) return 0;
    return static_cast<std::int64_t>(u);
}

// Lays out the host state. Decoding twice from the same bytes gives the same state.
Host decode(const std::uint8_t* data, std::size_t size) {
    Source in(data, size);
    emu::reset();
    Host h;
    h.routine = &kRoutines[in.below(3)];
    h.n = in.below(kMaxN + 1);
    h.s = draw_sets(in);
    h.marker = draw_marker(in);
    h.tol = draw_tolerance(in);
    emu::set_marker(h.marker);
    emu::set_tolerance(h.tol);
    emu::set_mode(draw_mode(in));

    std::vector<emu::Component> comps;
    for (std::int64_t x = 0; x < h.n; ++x) comps.push_back({"", draw_charge(in)});
    emu::set_components(comps);
    for (std::int64_t x = 0; x < h.n; ++x) {
        emu::set_id_words(x, draw_id_word(in), draw_id_word(in));
        const double z = comps[x].charge;
        h.kind[x] = z == 0.0 ? 0 : z < 0.0 ? 2 : 1;
        ++h.count[h.kind[x]];
    }
    // Index numbers: the right ranks, sometimes swapped or spoilt; the other kinds' blocks hold
    // junk that must not be read.
    for (std::int64_t x = 0; x < h.n; ++x) {
        const int k = h.kind[x];
        const std::int64_t slot = kIndexSlot[k];
        const auto rank = static_cast<std::int64_t>(emu::real(slot, x));
        if (in.chance(24))
            for (std::int64_t y = x + 1; y < h.n; ++y)
                if (h.kind[y] == k) {
                    const double other = emu::real(slot, y);
                    emu::set_real(slot, y, emu::real(slot, x));
                    emu::set_real(slot, x, other);
                    break;
                }
        if (in.chance(40)) emu::set_real(slot, x, draw_index(in, rank, h.count[k]));
        for (int other = 0; other < 3; ++other)
            if (other != k && in.chance(32)) emu::set_real(kIndexSlot[other], x, kNaN);
    }
    for (std::int64_t x = 0; x < h.n; ++x)
        h.num[x] = number_of(emu::real(kIndexSlot[h.kind[x]], x), h.count[h.kind[x]]);

    draw_warning_settings(in, h.n);

    const Palette p(h.marker, h.tol, {0.3, 0.2, kSubstitute});
    emu::layout(360, h.n);
    for (std::int64_t x = 0; x < h.n; ++x)
        emu::set_real(360, x,
                      in.pick<double>(
                          {0.0, 1.0, h.marker, std::nextafter(h.marker, -kInf), kNaN, p.draw(in)}));
    const Routine& r = *h.routine;
    layout_drawn(r.pair_slot, r.stride * h.n * h.n * h.sets(), in, p);
    layout_drawn(r.packed_slot, h.length() * h.sets(), in, p);

    // Something in lines 4 to 10 of the message buffer, which warnings must leave alone.
    emu::set_message_buffer(std::string(240, '?') + std::string(560, '#'));
    for (int k = 0; k < 8; ++k) h.gate_bits.push_back(in.byte());
    return h;
}

// Element of the packed block for each visited pair: X then Y, within data set s's part.
struct PackedPair {
    std::int64_t x, y;
    int phase; // 2 to 4; only phase 2 may substitute
};

std::vector<PackedPair> packed_pairs(const Host& h) {
    std::vector<PackedPair> out;
    const std::int64_t nm = h.count[0], nc = h.count[1], na = h.count[2];
    const std::int64_t q = nm * nc * na, r3 = nc * (nc - 1) * na;
    auto off_diagonal = [](std::int64_t row, std::int64_t col, std::int64_t n) {
        return (row - 1) * (n - 1) + (col - 1) - (col > row ? 1 : 0);
    };
    for (std::int64_t m = 0; m < h.n; ++m)
        for (std::int64_t c = 0; c < h.n; ++c)
            for (std::int64_t a = 0; a < h.n; ++a) {
                if (h.kind[m] != 0 || h.kind[c] != 1 || h.kind[a] != 2) continue;
                if (!h.num[m] || !h.num[c] || !h.num[a]) continue;
                const std::int64_t e = ((h.num[m] - 1) * nc + (h.num[c] - 1)) * na + h.num[a] - 1;
                out.push_back({q + e, e, 2});
            }
    for (int kind : {1, 2}) {
        const std::int64_t n = kind == 1 ? nc : na;
        const std::int64_t region = kind == 1 ? 2 * q : 2 * q + r3;
        for (std::int64_t i = 0; i < h.n; ++i)
            for (std::int64_t j = i + 1; j < h.n; ++j)
                for (std::int64_t z = 0; z < h.n; ++z) {
                    if (h.kind[i] != kind || h.kind[j] != kind || h.kind[z] != 3 - kind) continue;
                    if (!h.num[i] || !h.num[j] || !h.num[z] || h.num[i] == h.num[j]) continue;
                    const std::int64_t sub = region + (h.num[z] - 1) * n * (n - 1);
                    out.push_back({sub + off_diagonal(h.num[i], h.num[j], n),
                                   sub + off_diagonal(h.num[j], h.num[i], n), kind + 2});
                }
    }
    return out;
}

struct Outcome {
    const char* name;
    std::vector<Word> store;
    std::vector<Word> gate_numbers; // the questions the gate was asked, in order
};

Outcome run(const std::uint8_t* data, std::size_t size, int gate) {
    const Host h = decode(data, size);
    const Routine& r = *h.routine;
    // Gate 2 answers call k with bit k of the input's gate bits.
    const auto answer = [&h, gate](std::size_t k) -> Word {
        if (gate != 2) return gate;
        k %= 8 * h.gate_bits.size();
        return h.gate_bits[k / 8] >> (k % 8) & 1;
    };
    std::size_t calls = 0;
    emu::set_gate([&](const emu::GateCall&) { return answer(calls++); });
    const emu::Snapshot before = emu::snapshot();
    run_checked(r.name, r.call, h.s, {r.pair_slot, r.packed_slot}, {"WUXA_PPSCLR", "KEL_ERROUT"});
    const emu::Snapshot after = emu::snapshot();

    for (const emu::Change& c : emu::diff(before, after)) {
        require(c.area != "WUXA_PPSCLR" || (c.index >= 62 && c.index <= 67), r.name,
                [&] { return "WUXA_PPSCLR word " + std::to_string(c.index) + " changed"; });
        require(c.area != "KEL_ERROUT" || c.index < 240, r.name, [&] {
            return "message buffer character " + std::to_string(c.index) + " outside lines 1-3";
        });
    }
    const std::int64_t nm = h.count[0], nc = h.count[1], na = h.count[2];
    const std::array<Word, 6> cells{nm, nc, na, nm * nc * na, nm * nc * na, nc * (nc - 1) * na};
    require(emu::size_cells() == cells, r.name, "size cells do not match the charges");

    // What the host saw.
    std::size_t answered = 0;
    for (std::size_t k = 0; k < emu::gate_calls().size(); ++k) answered += answer(k) != 0;
    Outcome out{r.name, {}, {}};
    for (const emu::GateCall& g : emu::gate_calls()) {
        require(g.ident_text() == r.ident && (g.cls == 2 || g.cls == 3) && g.number >= 1 &&
                    g.number <= 8 && g.glob10_is_host_word && g.glob7_is_host_word && g.c0 == 0 &&
                    g.c1 == 1 && g.c2 == 2,
                r.name, "gate arguments");
        out.gate_numbers.push_back(g.number);
    }
    if (gate == 0) require(after.errout == before.errout, r.name, "buffer written, gate said no");
    require(emu::printed().size() == answered, r.name,
            [&] { return std::to_string(emu::printed().size()) + " warnings printed"; });
    for (const emu::Printed& p : emu::printed()) {
        require(p.nlines == 3 && p.lines.size() == 3, r.name, "printer not asked for 3 lines");
        for (const std::string& line : p.lines)
            for (const char ch : line)
                require(ch >= ' ' && ch <= '~', r.name,
                        [&] { return "unprintable character in \"" + line + "\""; });
    }

    // Phase 1: both directions of every pair equal, each from one side (or the substitute);
    // other fields and the diagonal untouched.
    auto was = [&](std::int64_t slot, std::int64_t e) {
        return before.store[static_cast<std::size_t>(emu::offset(slot) + e)];
    };
    auto now = [&](std::int64_t slot, std::int64_t e) {
        return after.store[static_cast<std::size_t>(emu::offset(slot) + e)];
    };
    auto from_either = [&](std::int64_t slot, std::int64_t ex, std::int64_t ey, bool substitutes,
                           const char* what) {
        const Word v = now(slot, ex);
        require(v == now(slot, ey), r.name, [&] {
            return std::string(what) + " elements " + std::to_string(ex) + " and " +
                   std::to_string(ey) + " differ: " + hex(v) + " " + hex(now(slot, ey));
        });
        require(v == was(slot, ex) || v == was(slot, ey) || (substitutes && v == w(kSubstitute)),
                r.name, [&] {
                    return std::string(what) + " element " + std::to_string(ex) +
                           " holds a value from neither side";
                });
    };
    // Negativity warnings per phase: one for each visited pair whose X was negative, as long as
    // no two pairs share a word (so that every X is still the value before the call).
    std::array<std::int64_t, 5> negative{};
    const std::int64_t n = h.n;
    std::vector<bool> visited(static_cast<std::size_t>(emu::block_words(r.pair_slot)));
    for (std::int64_t s = 0; s < h.sets(); ++s)
        for (std::int64_t i = 0; i < n; ++i)
            for (std::int64_t j = i + 1; j < n; ++j) {
                const std::int64_t ex = r.stride * (s * n * n + j * n + i) + r.field;
                const std::int64_t ey = r.stride * (s * n * n + i * n + j) + r.field;
                from_either(r.pair_slot, ex, ey, r.substitutes, "component pair");
                visited[ex] = visited[ey] = true;
                negative[1] += tobrix::fuzz::r(was(r.pair_slot, ex)) < 0.0;
            }
    for (std::int64_t e = 0; e < emu::block_words(r.pair_slot); ++e)
        require(visited[e] || now(r.pair_slot, e) == was(r.pair_slot, e), r.name,
                [&] { return "pair block element " + std::to_string(e) + " of no pair changed"; });

    // Phases 2 to 4, for the pairs with valid numbers; nothing else in the block changes.
    const std::vector<PackedPair> pairs = packed_pairs(h);
    std::vector<int> touched(static_cast<std::size_t>(emu::block_words(r.packed_slot)));
    bool shared = false;
    for (std::int64_t s = 0; s < h.sets(); ++s)
        for (const PackedPair& p : pairs) {
            const std::int64_t base = s * h.length();
            from_either(r.packed_slot, base + p.x, base + p.y, r.substitutes && p.phase == 2,
                        "packed pair");
            const bool seen = touched[base + p.x]++ > 0;
            shared = touched[base + p.y]++ > 0 || seen || shared;
            negative[p.phase] += tobrix::fuzz::r(was(r.packed_slot, base + p.x)) < 0.0;
        }
    for (std::int64_t e = 0; e < emu::block_words(r.packed_slot); ++e)
        require(touched[e] || now(r.packed_slot, e) == was(r.packed_slot, e), r.name, [&] {
            return "packed element " + std::to_string(e) + " of no visited pair changed";
        });
    std::array<std::int64_t, 5> asked{};
    for (const emu::GateCall& g : emu::gate_calls())
        if (g.number % 2 == 1) ++asked[(g.number + 1) / 2];
    for (int phase = 1; phase <= 4; ++phase)
        require(asked[phase] == negative[phase] || (phase > 1 && shared), r.name, [&] {
            return std::to_string(asked[phase]) + " negativity warnings in phase " +
                   std::to_string(phase) + ", " + std::to_string(negative[phase]) +
                   " pairs with a negative first value";
        });

    if (gate == 1) {
        std::int64_t s = h.s;
        r.call(&s);
        const auto changes = store_changes(after, emu::snapshot());
        require(changes.empty(), r.name, [&] {
            return "second call changed store word " + std::to_string(changes[0].index);
        });
    }
    out.store = after.store;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Outcome yes = run(data, size, 1);
    const Outcome no = run(data, size, 0);
    const Outcome mixed = run(data, size, 2);
    const char* name = yes.name;
    for (const Outcome* o : {&no, &mixed}) {
        if (o->store == yes.store) continue;
        std::size_t k = 0;
        while (k < o->store.size() && k < yes.store.size() && o->store[k] == yes.store[k]) ++k;
        fail(name, "the gate's answers changed store word " + std::to_string(k) + " " +
                       hex(o->store[k]) + " vs " + hex(yes.store[k]) + " (" +
                       std::to_string(o->store.size()) + " words laid out)");
    }
    require(no.gate_numbers == yes.gate_numbers && mixed.gate_numbers == yes.gate_numbers, name,
            "the gate's answers changed the questions asked");
    return 0;
}
