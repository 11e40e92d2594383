// tobrix-run: lays out a host state from a case file, runs the library's routines on it as the
// host would, and reports the warnings, every changed word and where each pair's value came
// from. Without a case file it runs the built-in example. This file only reads the command line
// and picks a renderer; the engine does the work.
//
// Exit codes: 0 done; 2 bad input (the case file, or an option), one line, "tobrix-run:
// FILE:LINE:COL: message" for a fault in the case; 3 the library cannot be loaded or lacks a
// routine the case names; 4 standard output cannot be written; 5 out of memory.
#include <iostream>
#include <new>
#include <sstream>
#include <string>

#include <CLI/CLI.hpp>

#include "engine/engine.h"
#include "run/builtin_case.h"
#include "run/case_file.h"
#include "run/check/check_command.h"
#include "run/command_line.h"
#include "run/commands.h"
#include "run/html/html_report.h"
#include "run/html/page_file.h"
#include "run/json_report.h"
#include "run/library_path.h"
#include "run/memory_budget.h"
#include "run/standard_output.h"
#include "run/strict_notes.h"
#include "run/text_report.h"

namespace engine = tobrix::engine;
namespace run = tobrix::run;

namespace {

using run::usage_error;
int bad_input(const std::string& line) {
    return usage_error(line);
}

// Every refusal is one line in the tool's one error form: "tobrix-run: FILE:LINE:COL: message" for
// a fault at a place in the case file (the form editors and CI systems jump to, as the other
// commands print it too), "tobrix-run: --option: message" for an option.
int bad_input(const engine::BadInput& e) {
    return bad_input(std::string(e.what()));
}

int cannot_write(const std::string& line) {
    std::cerr << "tobrix-run: " << line << "\n";
    return run::kCannotWrite;
}

std::string help_footer() {
    std::string s = "Routines:\n";
    for (const engine::RoutineInfo& r : engine::routine_catalogue()) {
        std::string name(engine::short_name(r.name));
        name.resize(8, ' ');
        s += "  " + name + std::string(r.what) + "\n";
    }
    s += "\nExit codes: 0 done; 1 a note of a kind made strict (--strict), one line on stderr\n"
         "each; 2 bad input (the case file or an option), one line on stderr: \"tobrix-run:\n"
         "FILE:LINE:COL: message\" with the JSON path and what is wrong, or \"tobrix-run:\n"
         "--option: message\"; 3 the library cannot be loaded or lacks a routine\n"
         "the case names; 4 standard output cannot be written (a full disk, a closed pipe); 5\n"
         "out of memory. An --html file that cannot be written is exit 2.\n\n"
         "Case files and every block of every routine: man 5 tobrix-case; the tool: man 1\n"
         "tobrix-run. The case format with the JSON document, the report and the check mode\n"
         "are described in case-format.md, tobrix-run.md and check.md (installed in\n"
         "share/doc/tobrix-run, in docs/ of the sources); the case schema is\n"
         "share/tobrix/case.schema.json.\n\n"
         "tobrix-run check PATH... checks many cases at once: see tobrix-run check --help.\n";
    for (const run::Command& c : run::kCommands)
        s += "tobrix-run " + std::string(c.name) + ": " + std::string(c.what) + ".\n";
    return s;
}

constexpr int kOutOfMemory = 5;
constexpr int kStrictNotes = 1;

int run_main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "check")
        return tobrix::check::check_command(argc - 1, argv + 1, run::default_library_path);
    for (const run::Command& c : run::kCommands)
        if (argc > 1 && argv[1] == c.name) return c.main(argc - 1, argv + 1);
    CLI::App app{"Runs tobrix's routines on a case as the host would and reports what they did.",
                 "tobrix-run"};
    app.footer(help_footer());
    std::string case_path, library_path, gate, html_path, show = "changes", max_case_size, strict;
    bool as_json = false, summary = false, version = false;
    app.add_option("case", case_path,
                   "case file (JSON), - for standard input; without one, the built-in example "
                   "runs");
    auto* json_flag =
        app.add_flag("--json", as_json, "print one JSON document instead of the text report");
    auto* html_option = app.add_option(
        "--html", html_path,
        "write the run as a self-contained HTML page to this file (- for standard output) "
        "instead of printing the text report");
    app.add_option("--library", library_path,
                   "libtobrix.so to load (default: $TOBRIX_LIBRARY, else next to tobrix-run)");
    auto* gate_option = app.add_option("--gate", gate,
                                       "message gate policy, overriding the case's: yes, no, or "
                                       "message numbers 1 to 8 answered yes, such as 1,3,5");
    auto* show_option =
        app.add_option("--show", show,
                       "changes: warnings, changed words, pairs, notes and coverage (the "
                       "default); final: each pair block's final values as matrices per data "
                       "set; coverage: which pairs the case gave, pair by pair");
    app.add_flag("--strict{all}", strict,
                 "make the engine's notes errors: all kinds, or --strict=KIND,... of "
                 "typed_not_given, marker_value, conflict, estimate_skipped, never_read, "
                 "odd_charge; each is one line on stderr and the exit code is 1");
    auto* summary_flag =
        app.add_flag("--summary", summary, "print only the summary lines and section sizes");
    app.add_option("--max-case-size", max_case_size,
                   "the largest case file read, in MiB (default 256)");
    app.add_flag("--version", version, "print the version and the library that would be loaded");
    json_flag->excludes(show_option)->excludes(summary_flag);
    summary_flag->excludes(show_option);
    html_option->excludes(show_option)->excludes(summary_flag);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return usage_error(run::parse_error_line(app, e));
    }

    // Two documents on one stream would be neither.
    if (html_path == "-" && as_json)
        return bad_input("--html -: standard output already carries the JSON document; give "
                         "the page a file");

    if (version) {
        std::cout << "tobrix-run " << engine::tool_version() << "\n";
        try {
            const engine::Library library(library_path.empty() ? run::default_library_path()
                                                               : library_path);
            std::cout << "library: " << library.path() << "\n";
        } catch (const engine::LoadFailure& e) {
            std::cerr << "tobrix-run: " << e.what() << "\n";
            return 3;
        }
        return 0;
    }

    std::vector<engine::NoteKind> strict_kinds;
    try {
        strict_kinds = run::parse_strict(strict);
    } catch (const engine::BadInput& e) {
        return bad_input(e);
    }

    const bool builtin = case_path.empty();
    engine::Case c;
    engine::RunOptions options;
    // The built-in example shows whatever the library holds; a case file asks for its routines
    // and gets them all or an error.
    options.skip_missing = builtin;
    try {
        run::choice_option("--show", show, {"changes", "final", "coverage"});
        const std::size_t limit =
            max_case_size.empty() ? run::kMaxCaseBytes : run::parse_case_size(max_case_size);
        if (builtin)
            c = engine::read_case(run::kBuiltinCase, std::string(run::kBuiltinName));
        else if (case_path == "-")
            c = engine::read_case(run::read_case_stream(0, "standard input", limit),
                                  "standard input");
        else
            c = engine::read_case(run::read_case_file(case_path, limit), case_path);
        if (gate_option->count() > 0) options.gate = engine::parse_gate(gate);
    } catch (const engine::BadInput& e) {
        return bad_input(e);
    }

    try {
        const engine::Library library(library_path.empty() ? run::default_library_path()
                                                           : library_path);
        const engine::Result result = engine::run_case(c, library, options);
        if (!html_path.empty()) {
            const std::string failed = run::write_page(html_path, run::html_page(result));
            if (!failed.empty())
                return bad_input("--html " + html_path + ": cannot write: " + failed);
            // The page replaces the text report: say where it went.
            if (html_path != "-" && !as_json)
                std::cerr << "tobrix-run: wrote the page of "
                          << engine::escape_controls(result.source) << " to "
                          << engine::escape_controls(html_path) << "\n";
        }
        if (as_json) {
            const std::uint64_t need = run::json_document_bytes(result);
            if (const std::uint64_t have = run::memory_available(); need > have) {
                std::cerr << "tobrix-run: --json: the document of this run needs about "
                          << run::memory_text(need) << " of memory, and " << run::memory_text(have)
                          << " is available; --summary and --show final report the run without "
                             "it\n";
                return kOutOfMemory;
            }
            std::cout << run::to_json(result).dump(2) << "\n";
        } else if (!html_path.empty())
            ; // the page is the report
        else if (summary)
            run::print_summary(result, std::cout);
        else if (show == "final")
            run::print_final(result, std::cout);
        else if (show == "coverage")
            run::print_coverage(result, std::cout);
        else
            run::print_text(result, std::cout);
        if (run::report_strict_notes(result, strict_kinds, std::cerr)) return kStrictNotes;
    } catch (const engine::LoadFailure& e) {
        std::cerr << "tobrix-run: " << e.what() << "\n";
        return 3;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    run::check_standard_output();
    int code = 0;
    try {
        code = run_main(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "tobrix-run: out of memory\n";
        return kOutOfMemory;
    }
    if (const std::string failed = run::finish_standard_output(); !failed.empty())
        return cannot_write("cannot write standard output: " + failed);
    return code;
}
