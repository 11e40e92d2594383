// How tobrix-run and tobrix-run check report a bad command line: one line on standard error,
// "tobrix-run: --option: message" (or "tobrix-run: FILE:LINE:COL: message" for a file it reads),
// and exit code 2.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
class ParseError;
} // namespace CLI

namespace tobrix::run {

// Prints "tobrix-run: LINE" and returns 2.
int usage_error(std::string_view line);

// The line for an error CLI11 raised, with "did you mean" for a mistyped option.
std::string parse_error_line(const CLI::App& app, const CLI::ParseError& error);

// Parses `text` as a whole number from `low` to `high`, else throws engine::BadInput
// ("-j: expected a whole number from 1 to 1024, not \"0\"").
std::size_t whole_number_option(const std::string& option, const std::string& text, std::size_t low,
                                std::size_t high);
// Parses `text` as a number of seconds above 0 and at most `high`, else throws engine::BadInput.
double seconds_option(const std::string& option, const std::string& text, double high);

// The value of a choice option, or engine::BadInput naming the choices and the closest one.
std::string choice_option(const std::string& option, const std::string& text,
                          const std::vector<std::string>& choices);

} // namespace tobrix::run
