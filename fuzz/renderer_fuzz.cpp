// Fuzz target: the warning renderer (the number renderings and the fourteen templates), linked
// with the library's objects.
//
// Every number rendering writes exactly its width and is compared with a rendering built from
// the C library's correctly rounded conversions (ties to even, as the renderer rounds): G10.3,
// F10.4 and I3 as a Fortran host prints them. Every template writes exactly 3 lines of 80
// columns: 6 blanks, printable text up to its listed last column, blanks after it.
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "enrtl/number_format.h"
#include "enrtl/templates.h"
#include "fuzz_support.h"

namespace {

using namespace tobrix::fuzz;
namespace enrtl = tobrix::enrtl;

constexpr const char* kName = "renderer";
constexpr char kCanary = '\x7f';

std::string right(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string non_finite(double v) {
    return right(std::isnan(v) ? "NaN" : v < 0 ? "-Infinity" : "Infinity", 10);
}

// G10.3: the exponent of the value rounded to 3 significant digits picks the form.
std::string expected_general(double v) {
    if (!std::isfinite(v)) return non_finite(v);
    const char* sign = std::signbit(v) ? "-" : "";
    const double a = std::fabs(v);
    char buf[64];
    if (a == 0.0) return right(std::string(sign) + "0.00", 6) + "    ";
    std::snprintf(buf, sizeof buf, "%.2e", a); // d.dde+XX
    const int e = std::atoi(std::strchr(buf, 'e') + 1);
    if (e >= -1 && e <= 2) {
        std::snprintf(buf, sizeof buf, "%#.*f", 2 - e, a);
        return right(sign + std::string(buf), 6) + "    ";
    }
    const std::string digits{buf[0], buf[2], buf[3]};
    const int x = e + 1;
    char exponent[8];
    if (x >= -99 && x <= 99)
        std::snprintf(exponent, sizeof exponent, "E%c%02d", x < 0 ? '-' : '+', std::abs(x));
    else
        std::snprintf(exponent, sizeof exponent, "%c%03d", x < 0 ? '-' : '+', std::abs(x));
    return right(sign + std::string("0.") + digits + exponent, 10);
}

// F10.4; a negative value that rounds to zero keeps its sign, as a Fortran host prints it.
std::string expected_fixed(double v) {
    if (!std::isfinite(v)) return non_finite(v);
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    const std::string s = buf;
    return s.size() > 10 ? std::string(10, '*') : right(s, 10);
}

std::string expected_set(std::int64_t n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%3" PRId64, n);
    const std::string s = buf;
    return s.size() > 3 ? "***" : s;
}

template <std::size_t Width, class Render>
void check_rendering(const char* what, Render render, const std::string& want,
                     const std::string& input) {
    std::array<char, Width + 8> out;
    out.fill(kCanary);
    render(out.data());
    for (std::size_t k = Width; k < out.size(); ++k)
        require(out[k] == kCanary, kName,
                [&] { return std::string(what) + " wrote past its width for " + input; });
    const std::string got(out.data(), Width);
    require(got == want, kName, [&] {
        return std::string(what) + " of " + input + ": \"" + got + "\", expected \"" + want + "\"";
    });
}

void numbers(Source& in) {
    const Palette p(emu::kDefaultMarker, 1e-6, {0.09995, 0.9995, 9.995, 99.95, 999.5, 0.00005});
    double v = p.draw(in);
    // Values near the form boundaries and the rounding points, a few ulps either side.
    if (in.chance(64)) v = std::nextafter(v, in.chance(128) ? kInf : -kInf);
    if (in.chance(32)) v *= std::pow(10.0, static_cast<double>(in.below(41) - 20));
    char input[64];
    std::snprintf(input, sizeof input, "%.17g (%s)", v, hex(w(v)).c_str());
    check_rendering<10>(
        "G10.3", [v](char* out) { enrtl::format_general(v, out); }, expected_general(v), input);
    check_rendering<10>(
        "F10.4", [v](char* out) { enrtl::format_fixed(v, out); }, expected_fixed(v), input);

    const std::int64_t n = in.pick<std::int64_t>(
        {1, 7, 99, 100, 999, 1000, 0, -1, -99, -100, std::numeric_limits<std::int64_t>::min(),
         std::numeric_limits<std::int64_t>::max(), static_cast<std::int64_t>(in.bits()),
         in.below(2000)});
    check_rendering<3>(
        "I3", [n](char* out) { enrtl::format_set(n, out); }, expected_set(n), std::to_string(n));
}

// The last column of lines 1 to 3 of each template, T1 to T14.
constexpr int kColumns[14][3] = {{78, 65, 48}, {78, 64, 44}, {75, 71, 32}, {75, 55, 44},
                                 {67, 56, 32}, {67, 39, 44}, {64, 56, 32}, {68, 39, 44},
                                 {54, 78, 62}, {54, 76, 61}, {54, 70, 58}, {54, 76, 44},
                                 {68, 56, 32}, {68, 39, 44}};

void templates(Source& in) {
    const int t = 1 + static_cast<int>(in.below(14));
    enrtl::WarningItems items{};
    for (auto& id : items.ids) id = {draw_id_word(in), draw_id_word(in)};
    items.delimiter = static_cast<char>(' ' + in.below(95));
    items.set = in.pick<std::int64_t>({1, 2, 7, 999, 1000, static_cast<std::int64_t>(in.bits())});
    items.value = Palette(emu::kDefaultMarker, 1e-6, {0.3, 0.2}).draw(in);

    std::array<char, 3 * 80 + 8> out;
    out.fill(kCanary);
    enrtl::render_template(static_cast<enrtl::Template>(t), items, out.data());
    for (std::size_t k = 240; k < out.size(); ++k)
        require(out[k] == kCanary, kName,
                [&] { return "T" + std::to_string(t) + " wrote past 240"; });
    for (int line = 0; line < 3; ++line) {
        const std::string text(out.data() + 80 * line, 80);
        const auto what = [&](const char* fault) {
            return "T" + std::to_string(t) + " line " + std::to_string(line + 1) + " " + fault +
                   ": \"" + text + "\"";
        };
        require(text.compare(0, 6, "      ") == 0, kName, [&] { return what("not indented"); });
        for (int col = 0; col < 80; ++col) {
            const char ch = text[col];
            require(ch >= ' ' && ch <= '~', kName, [&] { return what("unprintable"); });
            require(col < kColumns[t - 1][line] || ch == ' ', kName,
                    [&] { return what("not blank after its last column"); });
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Source in(data, size);
    if (in.chance(160))
        numbers(in);
    else
        templates(in);
    return 0;
}
