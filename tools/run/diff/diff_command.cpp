// tobrix-run diff A B: what differs between two parameter sets. Both cases are read and run as
// tobrix-run runs them; the engine does both, this file reads the command line and picks a form.
//
// Exit codes: 0 nothing differs; 1 something does; 2 bad input (a case or an option); 3 the
// library cannot be loaded or lacks a routine a case names.
#include <iostream>

#include <CLI/CLI.hpp>

#include "engine/engine.h"
#include "run/case_file.h"
#include "run/commands.h"
#include "run/diff/case_diff.h"
#include "run/diff/diff_formats.h"
#include "run/library_path.h"
#include "run/parse_options.h"

namespace tobrix::run {

// Works in two stages, each with its own try block and exit code: reading both cases, where bad
// input gives 2, then running and comparing them, where a library failure gives 3. The result is
// printed only after the comparison is complete, so a failure in either stage leaves standard
// output without a partial diff.
int diff_command(int argc, char** argv) {
    CLI::App app{"Lists what differs between two cases: components, settings and block values "
                 "(as given, or with --after as the routines leave them), and per routine the "
                 "pairs' kept values and provenance and the warnings. Components are matched by "
                 "ID, so listing them in another order is no difference.",
                 "tobrix-run diff"};
    app.footer("Exit codes: 0 nothing differs; 1 something does; 2 bad input (a case or an "
               "option); 3 the library cannot be loaded or lacks a routine a case names.");
    std::string a_path, b_path, format = "text", library_path;
    bool after = false;
    app.add_option("a", a_path, "the first case file (- for standard input)")->required();
    app.add_option("b", b_path, "the second case file")->required();
    app.add_flag("--after", after,
                 "compare the final blocks, after running both, instead of the given ones");
    // The membership check turns away other names while parsing, which is why the choice of form
    // further down can treat whatever is neither json nor markdown as text.
    app.add_option("--format", format, "text (the default), json or markdown")
        ->check(CLI::IsMember({"text", "json", "markdown"}));
    app.add_option("--library", library_path, "libtobrix.so to load (default: next to tobrix-run)");
    if (const auto code = parse_options(app, argc, argv)) return *code;
    // Standard input can be read through only once, so a second "-" would find it already used up.
    // Either case alone may still be "-".
    if (a_path == "-" && b_path == "-") {
        std::cerr << "tobrix-run: diff: only one of the two cases can come from standard input\n";
        return 2;
    }

    // Declared outside the try block because the second stage still needs both cases.
    engine::Case a, b;
    try {
        auto read = [](const std::string& path) {
            if (path == "-") {
                std::string text(std::istreambuf_iterator<char>(std::cin), {});
                if (std::cin.bad())
                    throw engine::BadInput("standard input", "", "cannot read the case");
                return engine::read_case(text, "standard input");
            }
            return engine::read_case(read_case_file(path), path);
        };
        // A is read before B, so when both are bad only A's error is reported.
        a = read(a_path);
        b = read(b_path);
    } catch (const engine::BadInput& e) {
        std::cerr << "tobrix-run: " << e.what() << "\n";
        return 2;
    }
    try {
        const engine::Library library(library_path.empty() ? default_library_path() : library_path);
        // Both cases run even without --after, since the comparison also covers the warnings and
        // the pairs' kept values, which exist only in a result. One loaded library serves both
        // runs.
        const engine::Result ra = engine::run_case(a, library);
        const engine::Result rb = engine::run_case(b, library);
        // The inputs hold bare pointers to these locals, so the cases and results must stay alive
        // until diff_cases returns.
        const CaseDiff d = diff_cases({a_path, &a, &ra}, {b_path, &b, &rb}, after);
        if (format == "json")
            std::cout << diff_json(d).dump(2) << "\n";
        else if (format == "markdown")
            print_diff_markdown(d, std::cout);
        else
            print_diff_text(d, std::cout);
        return d.differences.empty() ? 0 : 1;
    } catch (const engine::LoadFailure& e) {
        std::cerr << "tobrix-run: " << e.what() << "\n";
        return 3;
    }
}

} // namespace tobrix::run
