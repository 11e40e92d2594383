/*
 * Words command-line mistakes as single lines and checks option values. The three option functions
 * return the parsed value or throw engine::BadInput, parse_error_line() covers the errors CLI11
 * raises itself, and usage_error() prints a line and hands back the exit code.
 */
#include "run/command_line.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>

#include "engine/errors.h"
#include "engine/suggest.h"

namespace tobrix::run {

namespace {

// CLI11 returns the names without dashes. They are put back so that did_you_mean() compares them
// with what was typed.
std::vector<std::string> option_names(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::Option* o : app.get_options()) {
        for (const std::string& n : o->get_lnames()) names.push_back("--" + n);
        for (const std::string& n : o->get_snames()) names.push_back("-" + n);
    }
    return names;
}

std::string quoted_text(std::string_view s) {
    return "\"" + engine::escape_controls(s) + "\"";
}

} // namespace

int usage_error(std::string_view line) {
    std::cerr << "tobrix-run: " << line << "\n";
    return 2;
}

std::string parse_error_line(const CLI::App& app, const CLI::ParseError& error) {
    const std::string help = " (see " + app.get_name() + " --help)";
    if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
        for (const std::string& arg : app.remaining()) {
            // A lone "-" counts as an argument, not an option. Both branches return, so only the
            // first leftover is reported.
            if (arg.size() < 2 || arg[0] != '-')
                return quoted_text(arg) + ": unexpected argument" + help;
            // "--jbos=4" is cut to "--jbos", so that the value does not spoil the search for a
            // similar name.
            const std::string name = arg.substr(0, arg.find('='));
            return engine::escape_controls(name) + ": unknown option" +
                   engine::did_you_mean(name, option_names(app)) + help;
        }
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error) && app.get_name() == "tobrix-run check")
        return "PATH: give at least one case file or directory" + help;
    return engine::escape_controls(error.what()) + help;
}

std::size_t whole_number_option(const std::string& option, const std::string& text, std::size_t low,
                                std::size_t high) {
    std::size_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // from_chars() stops at the first character it cannot use, so "12x" yields 12 and is caught
    // only by comparing `end`. A number too large for size_t is caught by `ec`.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || n < low ||
        n > high)
        throw engine::BadInput(option, "",
                               "expected a whole number from " + std::to_string(low) + " to " +
                                   std::to_string(high) + ", not " + quoted_text(text));
    return n;
}

double seconds_option(const std::string& option, const std::string& text, double high) {
    double s = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), s);
    // from_chars() accepts "nan", which fails every comparison; !(s > 0) refuses it where s <= 0
    // would let it through.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || !(s > 0) ||
        s > high) {
        std::ostringstream limit;
        limit << high;
        throw engine::BadInput(option, "",
                               "expected a number of seconds above 0 and at most " + limit.str() +
                                   ", not " + quoted_text(text));
    }
    return s;
}

std::string choice_option(const std::string& option, const std::string& text,
                          const std::vector<std::string>& choices) {
    for (const std::string& c : choices)
        if (c == text) return c;
    std::string list;
    // Three choices read "a, b or c".
    for (std::size_t k = 0; k < choices.size(); ++k)
        list += (k == 0 ? "" : k + 1 == choices.size() ? " or " : ", ") + choices[k];
    throw engine::BadInput(option, "",
                           quoted_text(text) + " is not one of " + list +
                               engine::did_you_mean(text, choices));
}

} // namespace tobrix::run
