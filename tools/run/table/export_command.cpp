// tobrix-run export --format csv CASE: runs the case and writes its final blocks as the CSV
// tables tobrix-run import reads (see case_export.h), each file written whole or not at all.
//
// Exit codes: 0 written; 2 bad input (the case, an option, or the output directory); 3 the
// library cannot be loaded or lacks a routine the case names.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <sys/stat.h>

#include <CLI/CLI.hpp>

#include "engine/engine.h"
#include "run/case_file.h"
#include "run/commands.h"
#include "run/library_path.h"
#include "run/output_file.h"
#include "run/parse_options.h"
#include "run/table/case_export.h"

namespace tobrix::run {

int export_command(int argc, char** argv) {
    CLI::App app{"Runs a case and writes its final blocks as CSV tables that tobrix-run import "
                 "reads back: components.csv, blocks.csv (long form) and, with --matrices, a "
                 "matrix a block of single-valued pairs.",
                 "tobrix-run export"};
    app.footer("Exit codes: 0 written; 2 bad input (the case, an option or the output "
               "directory); 3 the library cannot be loaded or lacks a routine the case names.");
    std::string case_path, format = "csv", output, library_path;
    bool matrices = false;
    app.add_option("case", case_path, "the case file")->required();
    app.add_option("--format", format, "csv (the only one)")->check(CLI::IsMember({"csv"}));
    app.add_option("-o,--output", output, "the directory to write the tables into")->required();
    app.add_flag("--matrices", matrices, "pair blocks as matrices instead of long form");
    app.add_option("--library", library_path, "libtobrix.so to load (default: next to tobrix-run)");
    if (const auto code = parse_options(app, argc, argv)) return *code;
    engine::Case c;
    try {
        c = engine::read_case(read_case_file(case_path), case_path);
    } catch (const engine::BadInput& e) {
        std::cerr << "tobrix-run: " << e.what() << "\n";
        return 2;
    }
    std::vector<CsvFile> files;
    try {
        const engine::Library library(library_path.empty() ? default_library_path() : library_path);
        files = export_tables(engine::run_case(c, library), matrices);
    } catch (const engine::LoadFailure& e) {
        std::cerr << "tobrix-run: " << e.what() << "\n";
        return 3;
    }
    const std::string shown = engine::escape_controls(output);
    if (mkdir(output.c_str(), 0777) != 0 && errno != EEXIST) {
        std::cerr << "tobrix-run: " << shown
                  << ": cannot make the directory: " << std::strerror(errno) << "\n";
        return 2;
    }
    std::string error;
    const UniqueFd dir = open_output_directory(output, error);
    if (!error.empty()) {
        std::cerr << "tobrix-run: " << shown << ": " << error << "\n";
        return 2;
    }
    for (const CsvFile& f : files)
        if (const std::string failed = write_file_at(dir.get(), f.name, f.text); !failed.empty()) {
            std::cerr << "tobrix-run: " << shown << "/" << f.name << ": cannot write: " << failed
                      << "\n";
            return 2;
        }
    return 0;
}

} // namespace tobrix::run
