#include "warnings.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace tobrix::reference {

namespace {

// The gate's three trailing arguments and the printer's line count.
constexpr std::int64_t kZero = 0, kOne = 1, kTwo = 2;
constexpr std::int64_t kThreeLines = 3;

// The templates, line by line. Codes stand for the items: %D the delimiter, %1 to %4 the IDs,
// %S the data set number, %V the value (generalized form in T1 to T8, T13 and T14, fixed form in
// T9 to T12). Every line starts with its 6 blanks.
const char* const kBelowZero = "      THE VALUE SHOULD NOT BE LESS THAN 0.0.";
const char* const kGmelcnElectrolyte =
    "      ELECTROLYTE NRTL MODEL GMELCN PAIR PARAMETER FOR ELECTROLYTE-ELECTROLYTE";
const char* const kGmelcnMolecule =
    "      ELECTROLYTE NRTL MODEL GMELCN PAIR PARAMETER FOR MOLECULE-ELECTROLYTE";
const char* const kGmelcm = "      ELECTROLYTE NRTL MODEL GMELCM BINARY PARAMETER FOR COMPONENTS";
const char* const kNrtl3Comma = "      ELECTROLYTE NRTL BINARY PARAMETER, NRTL(3), FOR COMPONENTS";
const char* const kNrtl3 = "      ELECTROLYTE NRTL MODEL BINARY PARAMETER NRTL(3) FOR COMPONENTS";
const char* const kGmencn = "      ELECTROLYTE NRTL MODEL GMENCN PAIR PARAMETER FOR";
const char* const kComponentsNotSymmetric = "      %D%1%D-%D%2%D NOT SYMMETRIC (DATA SET %S)";
const char* const kComponentsAssumed = "      VALUE ASSUMED = %V";
const char* const kComponentsBelowZero = "      %D%1%D-%D%2%D= %V";

struct Layout {
    const char* line[3];
    bool fixed_value;
};

const Layout kTemplates[15] = {
    {},
    // T1
    {{kGmelcnElectrolyte, "      PAIR: (%1 %2)-(%3 %4) NOT SYMMETRIC",
      "      (DATA SET %S); VALUE ASSUMED = %V"},
     false},
    // T2
    {{kGmelcnElectrolyte, "      PAIR: (%1 %2)-(%3 %4) = %V", kBelowZero}, false},
    // T3
    {{kGmelcnMolecule, "      PAIR: %D%1%D-(%2 %3) NOT SYMMETRIC (DATA SET %S)",
      "      VALUE ASSUMED = %V"},
     false},
    // T4
    {{kGmelcnMolecule, "      PAIR: %D%1%D-(%2 %3) = %V", kBelowZero}, false},
    // T5
    {{kGmelcm, kComponentsNotSymmetric, kComponentsAssumed}, false},
    // T6
    {{kGmelcm, kComponentsBelowZero, kBelowZero}, false},
    // T7
    {{kNrtl3Comma, kComponentsNotSymmetric, kComponentsAssumed}, false},
    // T8
    {{kNrtl3, kComponentsBelowZero, kBelowZero}, false},
    // T9
    {{kGmencn, "      ELECTROLYTE-ELECTROLYTE PAIR: (%1 %2)-(%3 %4) IS",
      "      NOT SYMMETRIC (DATA SET %S). VALUE ASSUMED = %V"},
     true},
    // T10 (line 2 ends in a blank)
    {{kGmencn, "      ELECTROLYTE-ELECTROLYTE PAIR: (%1 %2)-(%3 %4) ",
      "      IS = %V. THE VALUE SHOULD NOT BE LESS THAN 0.0."},
     true},
    // T11
    {{kGmencn, "      MOLECULE-ELECTROLYTE PAIR: %D%1%D-(%2 %3) IS NOT",
      "      SYMMETRIC (DATA SET %S). VALUE ASSUMED = %V"},
     true},
    // T12
    {{kGmencn, "      MOLECULE-ELECTROLYTE PAIR: %D%1%D-(%2 %3) = %V", kBelowZero}, true},
    // T13
    {{kNrtl3, kComponentsNotSymmetric, kComponentsAssumed}, false},
    // T14
    {{kNrtl3, kComponentsBelowZero, kBelowZero}, false},
};

// `text` right-justified in a field of `width` characters.
std::string right_justified(const std::string& text, std::size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// A NaN shows as NaN and an infinity as Infinity or -Infinity, right-justified in 10 columns, in
// both value forms (the library's choice; the rules leave it open).
bool special(double v, std::string& out) {
    if (std::isnan(v)) {
        out = right_justified("NaN", 10);
        return true;
    }
    if (std::isinf(v)) {
        out = right_justified(v < 0 ? "-Infinity" : "Infinity", 10);
        return true;
    }
    return false;
}

// a rounded to nearest (ties to even) in the given form and precision, exactly.
std::string decimal(double a, std::chars_format form, int precision) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, a, form, precision);
    return std::string(buf, r.ptr);
}

// The generalized form, 10 characters, three significant digits.
std::string generalized(double v) {
    std::string out;
    if (special(v, out)) return out;
    const bool negative = std::signbit(v); // -0.0 carries its sign too (the library's choice)
    const double a = std::fabs(v);
    const std::string sign = negative ? "-" : "";
    if (a == 0.0) return right_justified(sign + "0.00", 6) + "    ";
    // A rounded to three significant digits is d.dd x 10^e; the ranges of the forms (0.09995 to
    // 0.9995, and so on) are exactly the values whose rounding lands in 0.100 to 0.999, 1.00 to
    // 9.99, 10.0 to 99.9 and 100 to 999.
    const std::string sci = decimal(a, std::chars_format::scientific, 2);
    const int e = std::stoi(sci.substr(sci.find('e') + 1));
    if (e >= -1 && e <= 2) {
        const int decimals = 2 - e; // 3 in the first form, then 2, 1 and 0
        std::string fixed = decimal(a, std::chars_format::fixed, decimals);
        if (decimals == 0) fixed += '.';
        return right_justified(sign + fixed, 6) + "    ";
    }
    // 0.ddd, then E, the exponent's sign and two digits, or the sign and three digits.
    const std::string digits = sci.substr(0, 1) + sci.substr(2, 2);
    const int x = e + 1;
    const int ax = x < 0 ? -x : x;
    const std::string exponent_sign = x < 0 ? "-" : "+";
    const std::string exponent =
        ax <= 99 ? "E" + exponent_sign + (ax < 10 ? "0" : "") + std::to_string(ax)
                 : exponent_sign + std::to_string(ax);
    return right_justified(sign + "0." + digits + exponent, 10);
}

// The fixed form, 10 characters, four decimals; ten asterisks when it does not fit. A negative
// value that rounds to zero keeps its minus sign (the library's choice).
std::string fixed_form(double v) {
    std::string out;
    if (special(v, out)) return out;
    const std::string text =
        (std::signbit(v) ? "-" : "") + decimal(std::fabs(v), std::chars_format::fixed, 4);
    return text.size() > 10 ? std::string(10, '*') : right_justified(text, 10);
}

// The data set number, 3 characters; three asterisks above 999.
std::string set_number(std::int64_t n) {
    if (n > 999 || n < -99) return "***";
    return right_justified(std::to_string(n), 3);
}

// A component's ID: the first four bytes of each of its two words, in memory order.
std::string component_id(std::int64_t x) {
    const Word* ids = KEL_PLEX + KEL_IPOFF4[1];
    std::string id;
    for (int w = 0; w < 2; ++w) {
        const auto bytes = std::bit_cast<std::array<char, 8>>(ids[2 * x + w]);
        id.append(bytes.data(), 4);
    }
    return id;
}

// The delimiter: the first byte, in memory order, of word 15 of KEL_ERRTWO.
char delimiter() {
    return std::bit_cast<std::array<char, 8>>(KEL_ERRTWO[15])[0];
}

std::string render_line(const char* pattern, const Items& items, bool fixed_value) {
    std::string line;
    for (const char* p = pattern; *p != '\0'; ++p) {
        if (*p != '%') {
            line += *p;
            continue;
        }
        const char code = *++p;
        if (code == 'D')
            line += delimiter();
        else if (code >= '1' && code <= '4')
            line += component_id(items.id[code - '1']);
        else if (code == 'S')
            line += set_number(items.set);
        else if (code == 'V')
            line += fixed_value ? fixed_form(items.value) : generalized(items.value);
    }
    line.resize(80, ' ');
    return line;
}

} // namespace

Word characters_word(const char (&text)[9]) {
    std::array<char, 8> bytes;
    std::memcpy(bytes.data(), text, 8);
    return std::bit_cast<Word>(bytes);
}

void offer_warning(const Site& site, const Items& items) {
    if (KEL_IRRCHK(site.ident, site.cls, site.number, &KEL_GLOBAL[10], &KEL_GLOBAL[7], &kZero,
                   &kOne, &kTwo) == 0)
        return;
    const Layout& t = kTemplates[site.template_id];
    for (int n = 0; n < 3; ++n) {
        const std::string line = render_line(t.line[n], items, t.fixed_value);
        std::memcpy(KEL_ERROUT + 80 * n, line.data(), 80);
    }
    KEL_ERRPRT(&kThreeLines);
}

} // namespace tobrix::reference
