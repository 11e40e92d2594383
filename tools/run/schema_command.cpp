// tobrix-run schema: prints the JSON Schema of case files.
#include <iostream>

#include <CLI/CLI.hpp>

#include "run/case_schema.h"
#include "run/commands.h"
#include "run/parse_options.h"

namespace tobrix::run {

int schema_command(int argc, char** argv) {
    CLI::App app{"Prints the JSON Schema (draft 2020-12) of case files, generated from the "
                 "catalogue the case reader uses.",
                 "tobrix-run schema"};
    app.footer("Exit codes: 0 printed; 2 a bad option or standard output cannot be written.");
    // A value here means the command is already over, after --help or a bad option, and is its
    // exit code.
    if (const auto code = parse_options(app, argc, argv)) return *code;
    std::cout << case_schema().dump(2) << "\n";
    // A stream stays failed once a write fails, so testing it after the flush also covers the
    // printing above.
    return std::cout.flush() ? 0 : 2;
}

} // namespace tobrix::run
