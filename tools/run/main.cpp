// tobrix-run: lays out a host state from a case file, runs the library's routines on it as the
// host would, and reports the warnings, every changed word and where each pair's value came
// from. Without a case file it runs the built-in example.
//
// Exit codes: 0 done; 2 bad input (the case file, or an option); 3 the library cannot be loaded
// or lacks a routine the case names.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <CLI/CLI.hpp>

#include "builtin_case.h"
#include "case_file.h"
#include "library.h"
#include "report.h"

namespace run = tobrix::run;

namespace {

int bad_input(const std::string& source, const run::BadInput& e) {
    std::cerr << "tobrix-run: " << source << ": " << (e.path.empty() ? "" : e.path + ": ") << e.what
              << "\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Runs tobrix's routines on a case as the host would and reports what they did.",
                 "tobrix-run"};
    std::string case_path, library_path, gate;
    bool as_json = false;
    app.add_option("case", case_path, "case file (JSON); without one, the built-in example runs");
    app.add_flag("--json", as_json, "print one JSON document instead of the text report");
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
    const std::string source = builtin ? std::string(run::kBuiltinName) : case_path;
    std::string text;
    if (builtin) {
        text = std::string(run::kBuiltinCase);
    } else {
        std::error_code ec;
        if (std::filesystem::is_directory(case_path, ec))
            return bad_input(source, {"", "cannot read the case file: it is a directory"});
        std::ifstream in(case_path, std::ios::binary);
        std::ostringstream all;
        if (in) all << in.rdbuf();
        if (!in || in.bad())
            return bad_input(
                source, {"", std::string("cannot read the case file: ") + std::strerror(errno)});
        text = all.str();
    }

    run::Case c;
    try {
        c = run::parse_case(text);
        if (!gate.empty()) c.gate = run::parse_gate(gate);
    } catch (const run::BadInput& e) {
        return bad_input(e.path == "--gate" ? "--gate" : source,
                         e.path == "--gate" ? run::BadInput{"", e.what} : e);
    }

    try {
        const run::Library library(library_path);
        // The built-in example shows whatever the library holds; a case file asks for its
        // routines and gets them all or an error.
        const run::Run result = run::run_case(c, library, source, builtin);
        if (as_json)
            std::cout << run::to_json(result).dump(2) << "\n";
        else
            run::print_text(result, std::cout);
    } catch (const run::LoadFailure& e) {
        std::cerr << "tobrix-run: " << e.what << "\n";
        return 3;
    }
    return 0;
}
