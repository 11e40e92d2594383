// Exact decimal renderings of G10.3, F10.4 and I3.
//
// A finite double is m * 2^e exactly. To round it to a decimal position we scale it by a power
// of ten and take the quotient of two integers, P / Q, in a fixed-size big integer on the stack;
// the quotient is always small (below 2^40), so it comes out of a plain shift-and-subtract
// division, and the remainder decides the rounding: to nearest, ties to the even digit, as the
// Fortran run-time rounds by default.
#include "enrtl/number_format.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace tobrix::enrtl {
namespace {

// Large enough for m * 2^1023 and for m * 10^326 * 2^40 (the subnormal range), with headroom.
class BigUnsigned {
  public:
    static constexpr int kLimbs = 48;

    explicit BigUnsigned(std::uint64_t v) noexcept {
        limb_[0] = static_cast<std::uint32_t>(v);
        limb_[1] = static_cast<std::uint32_t>(v >> 32);
        used_ = limb_[1] != 0 ? 2 : (limb_[0] != 0 ? 1 : 0);
    }

    void multiply(std::uint32_t f) noexcept {
        std::uint64_t carry = 0;
        for (int i = 0; i < used_; ++i) {
            const std::uint64_t t = std::uint64_t{limb_[i]} * f + carry;
            limb_[i] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0) limb_[used_++] = static_cast<std::uint32_t>(carry);
    }

    void multiply_pow10(int k) noexcept {
        for (; k >= 9; k -= 9) multiply(1000000000u);
        static constexpr std::uint32_t kSmall[] = {1,      10,      100,      1000,     10000,
                                                   100000, 1000000, 10000000, 100000000};
        if (k > 0) multiply(kSmall[k]);
    }

    void shift_left(int bits) noexcept {
        const int words = bits / 32;
        const int rest = bits % 32;
        if (used_ == 0) return;
        int top = used_ + words;
        limb_[top] = 0;
        for (int i = used_ - 1; i >= 0; --i) {
            const std::uint64_t t = std::uint64_t{limb_[i]} << rest;
            limb_[i + words + 1] |= static_cast<std::uint32_t>(t >> 32);
            limb_[i + words] = static_cast<std::uint32_t>(t);
        }
        for (int i = 0; i < words; ++i) limb_[i] = 0;
        used_ = top + 1;
        trim();
    }

    void shift_right_one() noexcept {
        for (int i = 0; i < used_; ++i) {
            const std::uint32_t hi = i + 1 < used_ ? limb_[i + 1] : 0;
            limb_[i] = (limb_[i] >> 1) | (hi << 31);
        }
        trim();
    }

    // -1, 0, +1 as *this is below, equal to or above o.
    int compare(const BigUnsigned& o) const noexcept {
        if (used_ != o.used_) return used_ < o.used_ ? -1 : 1;
        for (int i = used_ - 1; i >= 0; --i)
            if (limb_[i] != o.limb_[i]) return limb_[i] < o.limb_[i] ? -1 : 1;
        return 0;
    }

    // Requires *this >= o.
    void subtract(const BigUnsigned& o) noexcept {
        std::uint64_t borrow = 0;
        for (int i = 0; i < used_; ++i) {
            const std::uint64_t sub = (i < o.used_ ? std::uint64_t{o.limb_[i]} : 0) + borrow;
            const std::uint64_t cur = limb_[i];
            limb_[i] = static_cast<std::uint32_t>(cur - sub);
            borrow = cur < sub ? 1 : 0;
        }
        trim();
    }

  private:
    void trim() noexcept {
        while (used_ > 0 && limb_[used_ - 1] == 0) --used_;
    }

    std::uint32_t limb_[kLimbs] = {};
    int used_ = 0;
};

constexpr int kQuotientBits = 40;

// round(a * 10^k) for a finite, positive a, ties to even. The caller guarantees that the result
// is below 2^40.
std::uint64_t scaled_round(double a, int k) noexcept {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(a);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
    const int e = (biased == 0 ? 1 : biased) - 1075;

    BigUnsigned p(m);
    BigUnsigned q(1);
    if (e > 0) p.shift_left(e);
    if (e < 0) q.shift_left(-e);
    if (k > 0) p.multiply_pow10(k);
    if (k < 0) q.multiply_pow10(-k);

    BigUnsigned t = q;
    t.shift_left(kQuotientBits - 1);
    std::uint64_t quotient = 0;
    for (int bit = kQuotientBits - 1; bit >= 0; --bit) {
        if (p.compare(t) >= 0) {
            p.subtract(t);
            quotient |= std::uint64_t{1} << bit;
        }
        t.shift_right_one();
    }
    p.shift_left(1); // twice the remainder against the divisor
    const int half = p.compare(q);
    if (half > 0 || (half == 0 && (quotient & 1) != 0)) ++quotient;
    return quotient;
}

// floor(log10(2^b)) for the exponents of doubles (78913 / 2^18 approximates log10(2)).
int floor_log10_pow2(int b) noexcept {
    return (b * 78913) >> 18;
}

int binary_exponent(double a) noexcept {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(a);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    if (biased != 0) return biased - 1023;
    // Subnormal: the position of the leading one of the fraction.
    return -1074 + 63 - std::countl_zero(bits);
}

// Three significant digits: a rounds to digits * 10^(x - 3), 100 <= digits <= 999.
struct Significant3 {
    int digits;
    int x;
};

Significant3 round_significant3(double a) noexcept {
    // Start from 2^b <= a < 2^(b+1); a may still reach 10^x or round up to it.
    int x = floor_log10_pow2(binary_exponent(a)) + 1;
    std::uint64_t d = scaled_round(a, 3 - x);
    while (d < 100) {
        --x;
        d = scaled_round(a, 3 - x);
    }
    if (d >= 1000) {
        ++x;
        d = scaled_round(a, 3 - x);
    }
    if (d >= 1000) { // 999.5 and up round to 1000: one more decade
        d /= 10;
        ++x;
    }
    return {static_cast<int>(d), x};
}

void fill(char* out, int n, char c) noexcept {
    for (int i = 0; i < n; ++i) out[i] = c;
}

void copy_text(char* out, const char* text) noexcept {
    for (; *text != '\0'; ++text) *out++ = *text;
}

// NaN and the infinities, right-justified in 10 columns; false for a finite value.
bool render_special(double v, char* out) noexcept {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    if (((bits >> 52) & 0x7ff) != 0x7ff) return false;
    fill(out, 10, ' ');
    if ((bits & ((std::uint64_t{1} << 52) - 1)) != 0) {
        copy_text(out + 7, "NaN");
    } else if ((bits >> 63) != 0) {
        copy_text(out + 1, "-Infinity");
    } else {
        copy_text(out + 2, "Infinity");
    }
    return true;
}

// Writes the decimal digits of n right-aligned, ending just before end; returns the first one.
char* digits_before(char* end, std::uint64_t n, int min_digits) noexcept {
    int count = 0;
    do {
        *--end = static_cast<char>('0' + n % 10);
        n /= 10;
        ++count;
    } while (n != 0 || count < min_digits);
    return end;
}

} // namespace

void format_general(double v, char* out) noexcept {
    if (render_special(v, out)) return;
    fill(out, kGeneralWidth, ' ');
    const bool negative = std::signbit(v);
    const double a = negative ? -v : v;

    if (a == 0.0) {
        copy_text(out + 1, negative ? "-0.00" : " 0.00");
        return;
    }

    const Significant3 s = round_significant3(a);
    char digit[3];
    digits_before(digit + 3, static_cast<std::uint64_t>(s.digits), 3);
    char text[kGeneralWidth];
    int n = 0;
    if (s.x >= 0 && s.x <= 3) {
        // Fixed-point with 3 - x decimals, right-justified in 6 columns, then 4 blanks.
        if (s.x == 0) text[n++] = '0';
        for (int i = 0; i < 3; ++i) {
            if (i == s.x) text[n++] = '.';
            text[n++] = digit[i];
        }
        if (s.x == 3) text[n++] = '.';
    } else {
        // 0.ddd, then E and a two-digit exponent, or the sign and three digits without the E.
        text[n++] = '0';
        text[n++] = '.';
        for (char c : digit) text[n++] = c;
        const int ax = s.x < 0 ? -s.x : s.x;
        if (ax <= 99) text[n++] = 'E';
        text[n++] = s.x < 0 ? '-' : '+';
        if (ax > 99) text[n++] = static_cast<char>('0' + ax / 100);
        text[n++] = static_cast<char>('0' + ax / 10 % 10);
        text[n++] = static_cast<char>('0' + ax % 10);
    }
    char* const field_end = s.x >= 0 && s.x <= 3 ? out + 6 : out + kGeneralWidth;
    char* first = field_end - n;
    for (int i = 0; i < n; ++i) first[i] = text[i];
    if (negative) *--first = '-';
}

void format_fixed(double v, char* out) noexcept {
    if (render_special(v, out)) return;
    fill(out, kFixedWidth, ' ');
    const bool negative = std::signbit(v);
    const double a = negative ? -v : v;
    // From 10^6 on no value fits in ten columns; below it a * 10^4 stays far under 2^40.
    if (a >= 1.0e6) {
        fill(out, kFixedWidth, '*');
        return;
    }
    const std::uint64_t q = scaled_round(a, 4);
    char text[16];
    char* const end = text + sizeof text;
    char* p = digits_before(end, q % 10000, 4);
    *--p = '.';
    p = digits_before(p, q / 10000, 1);
    if (negative) *--p = '-';
    const long length = end - p;
    if (length > kFixedWidth) {
        fill(out, kFixedWidth, '*');
        return;
    }
    for (long i = 0; i < length; ++i) out[kFixedWidth - length + i] = p[i];
}

void format_set(std::int64_t n, char* out) noexcept {
    fill(out, kSetWidth, ' ');
    if (n > 999 || n < -99) {
        fill(out, kSetWidth, '*');
        return;
    }
    const bool negative = n < 0;
    const std::uint64_t mag = static_cast<std::uint64_t>(negative ? -n : n);
    char* p = digits_before(out + kSetWidth, mag, 1);
    if (negative) *--p = '-';
}

} // namespace tobrix::enrtl
