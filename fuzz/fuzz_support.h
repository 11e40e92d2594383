// Shared pieces of the fuzz targets: turning fuzz bytes into host values, and the checks that
// every routine must pass whatever the host state.
//
// Input bytes are read from the front. Once they run out, values come from a small generator
// seeded by the first byte, so even a short input lays out a full host state and a mutation of
// one byte does not reshuffle the values that follow it.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "tobrix_emu/emulator.h"

namespace tobrix::fuzz {

namespace emu = tobrix::emu;
using Word = emu::Word;

// An invariant that does not hold: report it and stop, so that libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* routine, const std::string& what) {
    std::fprintf(stderr, "\n*** %s: %s\n", routine, what.c_str());
    std::fflush(stderr);
    std::abort();
}

// `what` is a message, or a callable that makes one (only when the check fails).
template <class What> void require(bool ok, const char* routine, What&& what) {
    if (ok) return;
    if constexpr (std::is_invocable_v<What>)
        fail(routine, what());
    else
        fail(routine, what);
}

class Source {
  public:
    Source(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {
        const std::uint8_t seed = n_ ? (--n_, *p_++) : 0;
        state_ = 0x9E3779B97F4A7C15ull * (1 + seed);
    }

    std::uint8_t byte() {
        if (n_ == 0) return static_cast<std::uint8_t>(next() >> 56);
        --n_;
        return *p_++;
    }
    std::uint64_t bits() {
        std::uint64_t v = 0;
        for (int k = 0; k < 8; ++k) v = v << 8 | byte();
        return v;
    }
    // A number in 0..n-1.
    std::int64_t below(std::int64_t n) { return byte() % n; }
    bool chance(int in256) { return byte() < in256; }
    template <class T> T pick(std::initializer_list<T> options) {
        return options.begin()[below(static_cast<std::int64_t>(options.size()))];
    }

  private:
    std::uint64_t next() { // SplitMix64
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    const std::uint8_t* p_;
    std::size_t n_;
    std::uint64_t state_ = 0;
};

inline Word w(double v) {
    return std::bit_cast<Word>(v);
}
inline double r(Word v) {
    return std::bit_cast<double>(v);
}

inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kMax = std::numeric_limits<double>::max();
inline constexpr double kMinNormal = std::numeric_limits<double>::min();
inline constexpr double kDenorm = std::numeric_limits<double>::denorm_min();
inline const double kNaN = std::numeric_limits<double>::quiet_NaN();
inline const double kNaNPayload = r(0x7FF8'0000'0BAD'F00D);
inline const double kNaNNegative = r(static_cast<Word>(0xFFF8'0000'0000'0001ull));
inline const double kNaNSignalling = r(0x7FF0'0000'0000'0001);

// The values a routine may treat specially, beside the raw bits: the host's marker and its
// relatives, zeros of both signs, NaNs, infinities, subnormals, huge values, and for every
// default d of the routine d itself, d +- t and their neighbouring doubles.
class Palette {
  public:
    Palette(double marker, double tolerance, std::initializer_list<double> defaults) {
        add({marker,
             -marker,
             2 * marker,
             std::nextafter(marker, kInf),
             std::nextafter(marker, -kInf),
             0.0,
             -0.0,
             kNaN,
             kNaNPayload,
             kNaNNegative,
             kNaNSignalling,
             kInf,
             -kInf,
             kMax,
             -kMax,
             kMinNormal,
             kDenorm,
             -kDenorm,
             1e300,
             -1e300,
             0.1,
             -0.1,
             0.5,
             -0.5,
             1.0,
             -1.0,
             2.5,
             4.0,
             1e-7,
             123456.0,
             999.5,
             0.09995});
        for (const double d : defaults) {
            const double t = tolerance;
            add({d, d + t, d - t, std::nextafter(d + t, kInf), std::nextafter(d + t, -kInf),
                 std::nextafter(d - t, kInf), std::nextafter(d - t, -kInf), d + t / 2, d + 2 * t,
                 d - 2 * t, -d});
        }
    }

    double draw(Source& in) const {
        const std::uint8_t b = in.byte();
        const auto n = static_cast<std::uint8_t>(values_.size());
        if (b < n) return values_[b];
        if (b >= 240) return r(static_cast<Word>(in.bits()));
        return (b - n) / 8.0 - 4.0; // a spread of ordinary values, negatives included
    }

  private:
    void add(std::initializer_list<double> v) { values_.insert(values_.end(), v); }
    std::vector<double> values_;
};

// The host's settings, drawn first: marker, tolerance, mode word.
inline double draw_marker(Source& in) {
    switch (in.below(16)) {
    case 0:
        return 1e30;
    case 1:
        return -1e35;
    case 2:
        return kNaN;
    case 3:
        return kInf;
    case 4:
        return r(static_cast<Word>(in.bits()));
    default:
        return emu::kDefaultMarker;
    }
}

inline double draw_tolerance(Source& in) {
    return in.pick<double>({1e-6, 1e-6, 1e-6, 0.0, 0.01, 0.1, 0.5, -1e-6, kNaN, kInf, kDenorm,
                            r(static_cast<Word>(in.bits()))});
}

inline Word draw_mode(Source& in) {
    return in.pick<Word>({0, 0, 100, 100, 1, -100, 99, 101, static_cast<Word>(in.bits())});
}

// Number of data sets: mostly 1 to 3, sometimes none or a negative count.
inline std::int64_t draw_sets(Source& in) {
    return in.pick<std::int64_t>({1, 1, 2, 2, 3, 0, -1, std::numeric_limits<std::int64_t>::min()});
}

inline double draw_charge(Source& in) {
    const std::uint8_t b = in.byte();
    if (b < 64) return 0.0;
    if (b < 112) return 1.0;
    if (b < 160) return -1.0;
    const double odd[] = {-0.0, 2.0,   -2.0,    0.5,      -0.5, 0.4,  kNaN,
                          kInf, -kInf, kDenorm, -kDenorm, 3.0,  -3.0, kMax};
    if (b < 160 + sizeof odd / sizeof odd[0]) return odd[b - 160];
    if (b >= 250) return r(static_cast<Word>(in.bits()));
    return b % 2 ? 1.0 : -1.0;
}

// Printable ID characters; sometimes the unshown last four bytes of a word hold anything.
inline Word draw_id_word(Source& in) {
    char bytes[8];
    for (int k = 0; k < 4; ++k) bytes[k] = static_cast<char>(' ' + in.below(95));
    const bool junk = in.chance(48);
    for (int k = 4; k < 8; ++k) bytes[k] = junk ? static_cast<char>(in.byte()) : ' ';
    return std::bit_cast<Word>(bytes);
}

// An index-block real for a member numbered k among `count` that is not k: the next number, 0,
// negatives, NaN, infinities, huge values, count + 1, any small number, values that round to k or
// not, raw bits.
inline double spoilt_index(Source& in, double k, std::int64_t count) {
    return in.pick<double>({k + 1, 0.0, -1.0, kNaN, kInf, -kInf, 1e19, 0x1p62, 0x1p63,
                            static_cast<double>(count + 1), static_cast<double>(1 + in.below(8)),
                            k - 0.005, k - 0.02, k + 0.5, -0.0, kDenorm,
                            r(static_cast<Word>(in.bits()))});
}

// The warnings' host settings of an electrolyte routine for n components: a printable delimiter
// with any bytes after it, the designated component, switches 71 and 74, the gate's two
// KEL_GLOBAL words.
inline void draw_warning_settings(Source& in, std::int64_t n) {
    char delimiter[8];
    delimiter[0] = static_cast<char>(' ' + in.below(95));
    for (int k = 1; k < 8; ++k) delimiter[k] = static_cast<char>(in.byte());
    emu::set_delimiter_word(std::bit_cast<Word>(delimiter));
    emu::set_designated(in.pick<std::int64_t>(
        {1, 2, 0, n, n + 1, -1, 1 + in.below(8), static_cast<std::int64_t>(in.bits())}));
    for (const std::int64_t word : {71, 74})
        emu::set_switch(word, in.pick<Word>({0, 0, 1, -1, static_cast<Word>(in.bits())}));
    for (const std::int64_t word : {7, 10}) emu::set_global(word, in.byte());
}

// Lays out `words` words for slot with values from the palette.
inline void layout_drawn(std::int64_t slot, std::int64_t words, Source& in, const Palette& p) {
    emu::layout(slot, std::max<std::int64_t>(words, 0));
    for (std::int64_t e = 0; e < words; ++e) emu::set_real(slot, e, p.draw(in));
}

inline std::string hex(Word v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// The checks that hold for every routine: S untouched, no guard word hit, nothing changed outside
// the routine's blocks and the listed host areas.
template <class Routine>
void run_checked(const char* name, Routine routine, std::int64_t s,
                 std::initializer_list<std::int64_t> slots,
                 std::initializer_list<std::string_view> areas = {}) {
    const emu::Snapshot before = emu::snapshot();
    const std::int64_t copy = s;
    routine(&s);
    require(s == copy, name, "S was written");
    const auto guards = emu::damaged_guards();
    if (!guards.empty())
        fail(name, "guard word of slot " + std::to_string(guards[0].slot) + " at store word " +
                       std::to_string(guards[0].store_word) + " overwritten");
    const auto outside = emu::changes_outside(before, emu::snapshot(), slots, areas);
    if (!outside.empty())
        fail(name, std::string("word ") + std::to_string(outside[0].index) + " of " +
                       outside[0].area + " changed outside the routine's blocks");
}

// The store words that changed between two snapshots (KEL_PLEX only).
inline std::vector<emu::Change> store_changes(const emu::Snapshot& a, const emu::Snapshot& b) {
    std::vector<emu::Change> out;
    for (emu::Change& c : emu::diff(a, b))
        if (c.area == "KEL_PLEX") out.push_back(c);
    return out;
}

} // namespace tobrix::fuzz
