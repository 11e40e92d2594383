// tobrix-run import TABLE...: CSV tables to a case file in the named forms (see case_import.h).
// The tables are checked here so that an error names FILE:LINE:COL; the case they make is then
// read by the case reader, as tobrix-run would read it, before it is written.
//
// Exit codes: 0 written; 2 bad input (a table, the base case, an option, or the output file).
#include <iostream>

#include <CLI/CLI.hpp>

#include "engine/case_model.h"
#include "engine/errors.h"
#include "engine/safe_text.h"
#include "run/case_file.h"
#include "run/commands.h"
#include "run/output_file.h"
#include "run/parse_options.h"
#include "run/table/case_import.h"

namespace tobrix::run {

namespace {

// The refusal of the case made from the tables, named by the table cell it came from where the
// reader's path leads to one.
std::string refusal_line(const engine::BadInput& e, const ImportedCase& made) {
    const std::string prefix = "$.blocks.";
    if (e.path().rfind(prefix, 0) == 0) {
        std::string rest = e.path().substr(prefix.size());
        while (!rest.empty()) {
            if (auto it = made.origins.find(rest); it != made.origins.end())
                return engine::BadInput(it->second.first, "", e.problem(), it->second.second)
                    .what();
            const std::size_t cut = rest.find_last_of(".[");
            if (cut == std::string::npos) break;
            rest.resize(cut);
        }
    }
    return std::string("the case made from the tables: ") + e.what();
}

} // namespace

int import_command(int argc, char** argv) {
    CLI::App app{"Makes a case file from CSV tables: components (id,charge), pair parameters as "
                 "matrices (the top-left cell names the block; header row and first column the "
                 "components, an electrolyte written NA+ CL-) or in long form "
                 "(block,side1,side2,data_set,value[,source]).",
                 "tobrix-run import"};
    app.footer("Exit codes: 0 written; 2 bad input, one line naming FILE:LINE:COL or the option.");
    std::vector<std::string> tables;
    std::string into, output, title, routines;
    std::int64_t data_sets = 0;
    app.add_option("tables", tables, "the CSV tables")->required();
    app.add_option("--into", into,
                   "a case file whose settings, routines and blocks the tables "
                   "add to (the tables' blocks and components replace its own)");
    app.add_option("--routines", routines, "the routines to run, such as GM081,VAQ003");
    app.add_option("--data-sets", data_sets, "the number of data sets")
        ->check(CLI::Range(std::int64_t{0}, engine::kMaxDataSets));
    app.add_option("--title", title, "the case's title");
    app.add_option("-o,--output", output, "write the case to this file (default: standard output)");
    if (const auto code = parse_options(app, argc, argv)) return *code;
    try {
        ImportOptions options;
        nlohmann::ordered_json base;
        if (!into.empty()) {
            engine::read_case(read_case_file(into), into); // a base the reader refuses is no base
            base = nlohmann::ordered_json::parse(read_case_file(into));
            options.base = &base;
        }
        // The case is JSON, which holds UTF-8 text only.
        for (const auto& [option, text] : {std::pair{"--routines", &routines}, {"--title", &title}})
            if (engine::valid_utf8(*text) != *text)
                throw engine::BadInput(option, "", "not UTF-8 text");
        std::size_t from = 0;
        while (!routines.empty() && from <= routines.size()) {
            const std::size_t to = std::min(routines.find(',', from), routines.size());
            options.routines.push_back(routines.substr(from, to - from));
            from = to + 1;
        }
        if (app.count("--data-sets")) options.data_sets = data_sets;
        if (app.count("--title")) options.title = title;
        std::vector<CsvTable> parsed;
        for (const std::string& t : tables) parsed.push_back(read_csv_file(t));
        const ImportedCase made = import_tables(parsed, options);
        const std::string text = made.json.dump(2) + "\n";
        try {
            engine::read_case(text, output.empty() ? "standard output" : output);
        } catch (const engine::BadInput& e) {
            std::cerr << "tobrix-run: " << refusal_line(e, made) << "\n";
            return 2;
        }
        if (output.empty()) {
            std::cout << text;
            return 0;
        }
        if (const std::string failed = write_file(output, text); !failed.empty()) {
            std::cerr << "tobrix-run: " << engine::escape_controls(output)
                      << ": cannot write: " << failed << "\n";
            return 2;
        }
        return 0;
    } catch (const engine::BadInput& e) {
        std::cerr << "tobrix-run: " << e.what() << "\n";
        return 2;
    }
}

} // namespace tobrix::run
