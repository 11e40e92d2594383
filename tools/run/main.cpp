// tobrix-run: lays out a host state from a case file, runs the library's routines on it as the
// host would, and reports the warnings, every changed word and where each pair's value came
// from. Without a case file it runs the built-in example. This file only reads the command line
// and picks a renderer; the engine does the work.
//
// Exit codes: 0 done; 2 bad input (the case file, or an option); 3 the library cannot be loaded
// or lacks a routine the case names.
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "builtin_case.h"
#include "case_file.h"
#include "check/check_command.h"
#include "engine.h"
#include "html_report.h"
#include "json_report.h"
#include "library_path.h"
#include "page_file.h"
#include "text_report.h"

namespace engine = tobrix::engine;
namespace run = tobrix::run;

namespace {

int bad_input(const std::string& line) {
    std::cerr << "tobrix-run: " << line << "\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "check")
        return tobrix::check::check_command(argc - 1, argv + 1, run::default_library_path);
    CLI::App app{"Runs tobrix's routines on a case as the host would and reports what they did.",
                 "tobrix-run"};
    app.footer("tobrix-run check PATH... checks many cases at once: see tobrix-run check --help.");
    std::string case_path, library_path, gate, html_path;
    bool as_json = false;
    app.add_option("case", case_path, "case file (JSON); without one, the built-in example runs");
    app.add_flag("--json", as_json, "print one JSON document instead of the text report");
    app.add_option("--html", html_path,
                   "write the run as a self-contained HTML page to this file (- for standard "
                   "output) instead of printing the text report");
    app.add_option("--library", library_path, "libtobrix.so to load (default: next to tobrix-run)");
    app.add_option("--gate", gate,
                   "message gate policy, overriding the case's: yes, no, or "
                   "message numbers answered yes, such as 1,3,5");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }

    const bool builtin = case_path.empty();
    engine::Case c;
    engine::RunOptions options;
    // The built-in example shows whatever the library holds; a case file asks for its routines
    // and gets them all or an error.
    options.skip_missing = builtin;
    try {
        c = builtin ? engine::read_case(run::kBuiltinCase, std::string(run::kBuiltinName))
                    : engine::read_case(run::read_case_file(case_path), case_path);
        if (!gate.empty()) options.gate = engine::parse_gate(gate);
    } catch (const engine::BadInput& e) {
        return bad_input(e.what());
    }

    try {
        const engine::Library library(library_path.empty() ? run::default_library_path()
                                                           : library_path);
        const engine::Result result = engine::run_case(c, library, options);
        if (!html_path.empty()) {
            const std::string failed = run::write_page(html_path, run::html_page(result));
            if (!failed.empty())
                return bad_input("--html " + html_path + ": cannot write: " + failed);
        }
        if (as_json)
            std::cout << run::to_json(result).dump(2) << "\n";
        else if (html_path.empty())
            run::print_text(result, std::cout);
    } catch (const engine::LoadFailure& e) {
        std::cerr << "tobrix-run: " << e.what() << "\n";
        return 3;
    }
    return 0;
}
