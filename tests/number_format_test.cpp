// G10.3, F10.4 and I3 renderings: values worked out by hand, and a comparison with the Fortran
// run-time.
#include "enrtl/number_format.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using tobrix::enrtl::format_fixed;
using tobrix::enrtl::format_general;
using tobrix::enrtl::format_set;

// The string starts as exactly kGeneralWidth '#' characters, so a column the formatter leaves
// unwritten stays '#' and fails the comparison. The next two helpers do the same with their own
// widths.
std::string general(double v) {
    std::string s(tobrix::enrtl::kGeneralWidth, '#');
    format_general(v, s.data());
    return s;
}
std::string fixed(double v) {
    std::string s(tobrix::enrtl::kFixedWidth, '#');
    format_fixed(v, s.data());
    return s;
}
std::string set_number(std::int64_t n) {
    std::string s(tobrix::enrtl::kSetWidth, '#');
    format_set(n, s.data());
    return s;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rounding to three digits decides the form: 999.6 becomes 1000 and takes an exponent, while
// 0.09996 becomes 0.100 and stays fixed, followed by four blanks. Exact ties go to the even digit,
// as 1.125 to 1.12. A three-digit exponent drops the E, as in 0.100+101, and a NaN shows no sign.
TEST(GeneralValue, ThreeSignificantDigitsFixedOrWithExponent) {
    const struct {
        double v;
        const char* expected;
    } cases[] = {
        {0.3, " 0.300    "},     {-0.01, "-0.100E-01"},     {0.09996, " 0.100    "},
        {999.4, "  999.    "},   {999.6, " 0.100E+04"},     {-0.05, "-0.500E-01"},
        {1234.5, " 0.123E+04"},  {1.35, "  1.35    "},      {0.0, "  0.00    "},
        {123.4, "  123.    "},   {-0.1, "-0.100    "},      {42.0, "  42.0    "},
        {-7.5, " -7.50    "},    {-999.4, " -999.    "},    {0.0999, " 0.999E-01"},
        {1.0e100, " 0.100+101"}, {-1.0e-100, "-0.100E-99"}, {-1.0e-101, "-0.100-100"},
        {1.125, "  1.12    "},   {1125.0, " 0.112E+04"},    {0.03125, " 0.312E-01"},
        {999.5, " 0.100E+04"},   {9.9949, "  9.99    "},    {9.9951, "  10.0    "},
        {99.949, "  99.9    "},  {99.951, "  100.    "},    {0.99949, " 0.999    "},
        {0.99951, "  1.00    "}, {5e-324, " 0.494-323"},    {1.7976931348623157e308, " 0.180+309"},
        {-0.0, " -0.00    "},    {kNaN, "       NaN"},      {-kNaN, "       NaN"},
        {kInf, "  Infinity"},    {-kInf, " -Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(general(c.v), c.expected) << c.v;
}

// The width is tested after rounding: 99999.99996 rounds to 100000.0000, eleven characters, and
// turns into stars. A minus sign takes a column too, so -99999.0 does not fit. Ties go to even
// (0.03125 to 0.0312, 0.09375 to 0.0938), and a negative value that rounds to zero keeps its sign.
TEST(FixedValue, FourDecimalsOrStarsWhenTooWide) {
    const struct {
        double v;
        const char* expected;
    } cases[] = {
        {0.2, "    0.2000"},         {-0.1, "   -0.1000"},        {123456.0, "**********"},
        {99999.9999, "99999.9999"},  {-9999.9999, "-9999.9999"},  {-99999.0, "**********"},
        {99999.99995, "99999.9999"}, {99999.99996, "**********"}, {0.03125, "    0.0312"},
        {0.09375, "    0.0938"},     {12.5, "   12.5000"},        {0.0, "    0.0000"},
        {-0.0, "   -0.0000"},        {-0.00004, "   -0.0000"},    {1e-300, "    0.0000"},
        {1e300, "**********"},       {kNaN, "       NaN"},        {kInf, "  Infinity"},
        {-kInf, " -Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(fixed(c.v), c.expected) << c.v;
}

// The sign counts as a column, so -99 fits and -100 does not. The smallest 64-bit integer has no
// positive counterpart, so a formatter that negated it first would overflow.
TEST(SetNumber, ThreeColumnsOrStars) {
    const struct {
        std::int64_t n;
        const char* expected;
    } cases[] = {
        {7, "  7"},
        {1000, "***"},
        {999, "999"},
        {1, "  1"},
        {0, "  0"},
        {-1, " -1"},
        {-99, "-99"},
        {-100, "***"},
        {std::numeric_limits<std::int64_t>::min(), "***"},
        {std::numeric_limits<std::int64_t>::max(), "***"},
    };
    for (const auto& c : cases) EXPECT_EQ(set_number(c.n), c.expected) << c.n;
}

// Renders a few values, switches to the user's locale (and a comma-decimal one if the system
// has one) and renders them again.
TEST(Renderings, DoNotDependOnTheLocale) {
    const double values[] = {0.3, -1234.5, 1.35, 0.0625, 42.125};
    std::vector<std::string> before;
    for (double v : values) before.push_back(general(v) + fixed(v));
    // Copied into a string because later setlocale calls may overwrite the buffer behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::vector<const char*> locales = {""};
    // A locale that is not installed yields a null pointer and is left out, so on a system with
    // none of these only the environment's own locale is tried.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_ALL, name) != nullptr) locales.push_back(name);
    for (const char* name : locales) {
        std::setlocale(LC_ALL, name);
        for (std::size_t i = 0; i < std::size(values); ++i)
            EXPECT_EQ(general(values[i]) + fixed(values[i]), before[i]) << "locale " << name;
    }
    // The locale belongs to the whole process. If a comma-decimal one stayed in force, strtod in
    // comparison_values would stop at the point and read "9.995e3" as 9.
    std::setlocale(LC_ALL, saved.c_str());
}

// ---- Comparison with the Fortran run-time ---------------------------------------------------

std::vector<double> comparison_values() {
    std::vector<double> v;
    // Adds seven values: x and the three nearest doubles on each side, so that a rounding edge is
    // approached from both directions.
    const auto with_neighbours = [&v](double x) {
        double down = x, up = x;
        v.push_back(x);
        for (int i = 0; i < 3; ++i) {
            down = std::nextafter(down, -kInf);
            up = std::nextafter(up, kInf);
            v.push_back(down);
            v.push_back(up);
        }
    };
    // Every decade edge of the generalized form and its rounding edge, over the whole range.
    for (int k = -325; k <= 308; ++k) {
        char text[32];
        std::snprintf(text, sizeof text, "1e%d", k);
        with_neighbours(std::strtod(text, nullptr));
        // At the ends of the range strtod gives 0 for 1e-325 and infinity for 9.995e308, whose
        // lower neighbours begin with the largest finite double.
        std::snprintf(text, sizeof text, "9.995e%d", k);
        with_neighbours(std::strtod(text, nullptr));
    }
    // The edges of the fixed form.
    for (double x : {99999.99995, 9999.99995, 999999.0, 100000.0, 0.00005, 0.00015})
        with_neighbours(x);
    // Exact ties: three significant digits and a half, and odd multiples of 1/32 (the only
    // doubles halfway between two four-decimal values).
    for (int q = 100; q <= 999; q += 7) {
        // With p = 0 this is q + 0.5, such as 100.5, halfway between 100 and 101. Scaling by a
        // power of two adds no rounding error here.
        for (int p = -12; p <= 12; ++p) v.push_back(std::ldexp(q + 0.5, p));
        // The products are whole numbers below 2^53 and therefore exact: 1005 lies precisely
        // between 0.100E+04 and 0.101E+04.
        for (double scale = 1.0; scale <= 1e6; scale *= 10) v.push_back((q * 10 + 5) * scale);
    }
    for (int n : {0, 1, 7, 99, 12345, 99999})
        for (int j = 1; j < 32; j += 2) v.push_back(n + j / 32.0);
    // Special values and the extremes.
    for (double x : {0.0, kInf, kNaN, std::numeric_limits<double>::denorm_min(),
                     std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                     2.2250738585072009e-308, 1e-310, 1e-320})
        v.push_back(x);
    // Random bit patterns, and random values of the magnitudes that parameters have.
    std::mt19937_64 rng(20261222);
    // The constant seed gives the same bit patterns on each run, so a mismatch can be reproduced.
    // Raw patterns spread over the whole exponent range and may include NaNs.
    for (int i = 0; i < 3000; ++i) v.push_back(std::bit_cast<double>(rng()));
    std::uniform_real_distribution<double> decades(-7.0, 7.0);
    // Drawing the exponent uniformly gives each decade from 1e-7 to 1e7 about the same share;
    // drawing the value itself would leave the small ones almost untested.
    for (int i = 0; i < 3000; ++i) v.push_back(std::pow(10.0, decades(rng)));
    // Every value with both signs.
    const std::size_t n = v.size();
    // The bound n is taken before the loop, since v grows inside it and a test against v.size()
    // would never end.
    for (std::size_t i = 0; i < n; ++i) v.push_back(-v[i]);
    return v;
}

std::vector<std::int64_t> comparison_integers() {
    std::vector<std::int64_t> v;
    for (std::int64_t n = -120; n <= 120; ++n) v.push_back(n);
    for (std::int64_t n : {-1000, -999, -101, -100, 990, 998, 999, 1000, 1001, 123456789})
        v.push_back(n);
    v.push_back(std::numeric_limits<std::int64_t>::min());
    v.push_back(std::numeric_limits<std::int64_t>::max());
    return v;
}

// Cases where the Fortran run-time and the library's rule for the warnings part ways; the
// library keeps its rule, and each entry says why. The comparison over every value above has
// found none so far.
struct KnownDifference {
    // Bits rather than a double, because a NaN never compares equal to itself and 0.0 equals -0.0.
    std::uint64_t bits;
    const char* ours; // "[G10.3|F10.4]"
};
constexpr std::array<KnownDifference, 0> kKnownDifferences{};

// Both the bits and our rendering must match, so a listed value is reported again as soon as its
// rendering changes.
bool known_difference(double v, const std::string& ours) {
    for (const auto& d : kKnownDifferences)
        if (d.bits == std::bit_cast<std::uint64_t>(v) && ours == d.ours) return true;
    return false;
}

// Sends every value to an external formatter program, one per line, and compares its answers by
// position: first all reals, then all integers.
TEST(Renderings, MatchTheFortranRunTime) {
    const std::vector<double> reals = comparison_values();
    const std::vector<std::int64_t> integers = comparison_integers();
    const std::string dir = ::testing::TempDir();
    // The process id keeps test runs that share a temporary directory from overwriting each
    // other's files.
    const std::string stem = dir + "tobrix_gfortran_format." + std::to_string(getpid());
    const std::string input = stem + ".in";
    const std::string output = stem + ".out";
    {
        // The enclosing block closes the stream, which flushes the input before the command reads
        // it.
        std::ofstream in(input);
        for (double x : reals) {
            char line[32];
            // The 16 hex digits carry the exact bits, so no decimal conversion on the way can
            // alter a value or lose a NaN's sign.
            std::snprintf(line, sizeof line, "R %016llX\n",
                          static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(x)));
            in << line;
        }
        for (std::int64_t n : integers) in << "I " << n << '\n';
    }
    const std::string command =
        std::string("\"") + TOBRIX_GFORTRAN_FORMAT + "\" < \"" + input + "\" > \"" + output + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::ifstream out(output);
    std::string line;
    int mismatches = 0;
    for (double x : reals) {
        // A missing line ends the test at once, as the pairing of values and lines depends on
        // their count.
        ASSERT_TRUE(std::getline(out, line));
        const std::string ours = "[" + general(x) + "|" + fixed(x) + "]";
        if (ours != line && !known_difference(x, ours)) {
            char bits[24];
            std::snprintf(bits, sizeof bits, "%016llX",
                          static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(x)));
            ADD_FAILURE() << bits << " (" << x << "): ours " << ours << ", Fortran " << line;
            // Stops at the twenty-first unexplained mismatch to keep the log readable; this return
            // leaves both files in place for inspection.
            if (++mismatches > 20) return;
        }
    }
    for (std::int64_t n : integers) {
        ASSERT_TRUE(std::getline(out, line));
        EXPECT_EQ("[" + set_number(n) + "]", line) << n;
    }
    std::remove(input.c_str());
    std::remove(output.c_str());
}

} // namespace
