// Parsing a command's options as every tobrix-run command does: --help prints and exits 0; a bad
// command line is one line on standard error and exit code 2 (see command_line.h).
#pragma once

#include <optional>

#include <CLI/CLI.hpp>

#include "run/command_line.h"

namespace tobrix::run {

// nullopt when the command goes on; else the exit code.
inline std::optional<int> parse_options(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return usage_error(parse_error_line(app, e));
    }
    return std::nullopt;
}

} // namespace tobrix::run
