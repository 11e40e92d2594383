#include "run/check/check_command.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>

#include <CLI/CLI.hpp>
#include <sched.h>

#include "engine/engine.h"
#include "run/case_file.h"
#include "run/check/case_paths.h"
#include "run/check/check_format.h"
#include "run/check/child_pool.h"
#include "run/check/html_pages.h"
#include "run/check/part_spool.h"
#include "run/check/progress.h"
#include "run/html/html_report.h"
#include "run/html/page_file.h"

namespace tobrix::check {

namespace {

int usage_error(const std::string& line) {
    std::cerr << "tobrix-run check: " << line << "\n";
    return 2;
}

std::size_t cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&set));
    return 1;
}

std::string seconds_text(double s) {
    std::ostringstream o;
    o << s;
    return o.str();
}

// Runs in the child: the case's report and its part of the output, and its page when `page`
// names one (a page that cannot be written ends the child with the line saying why).
std::string check_one(const std::string& path, const engine::Library& library,
                      const engine::RunOptions& options, const AllowList& allow,
                      const CheckFormat& format, const std::string& page) {
    const auto start = std::chrono::steady_clock::now();
    CaseReport report;
    report.path = path;
    std::string part;
    try {
        std::string text;
        try {
            text = run::read_case_file(path);
        } catch (const engine::BadInput& e) {
            report.outcome = Outcome::Unreadable;
            throw;
        }
        const engine::Result result =
            engine::run_case(engine::read_case(text, path), library, options);
        report = report_of(path, result, allow);
        report.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        part = format.part(report, result);
        if (!page.empty()) {
            const std::string failed = run::write_page(page, run::html_page(result));
            if (!failed.empty()) {
                std::cerr << "tobrix-run check: --html " << page << ": cannot write: " << failed
                          << "\n";
                throw std::runtime_error(failed);
            }
        }
    } catch (const engine::BadInput& e) {
        if (report.outcome != Outcome::Unreadable) report.outcome = Outcome::Refused;
        report.error = e.what();
    } catch (const engine::LoadFailure& e) {
        report.outcome = Outcome::Refused;
        report.error = path + ": " + e.what();
    }
    if (report.failed())
        report.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return encode(report, part);
}

// The report of a child that did not hand back a whole result.
CaseReport lost(const std::string& path, const Finished& f, double timeout) {
    CaseReport r;
    r.path = path;
    r.seconds = f.seconds;
    switch (f.ending.kind) {
    case ChildEnding::Kind::TimedOut:
        r.outcome = Outcome::TimedOut;
        r.error = path + ": ran longer than " + seconds_text(timeout) + " s and was stopped";
        break;
    case ChildEnding::Kind::Signalled:
        r.outcome = Outcome::Crashed;
        r.error = path + ": the run crashed: signal " + std::to_string(f.ending.code) + " (" +
                  strsignal(f.ending.code) + ")";
        break;
    case ChildEnding::Kind::Exited:
        r.outcome = Outcome::Crashed;
        r.error = f.ending.code == 0 ? path + ": the run's report was cut short"
                                     : path + ": the run ended with exit status " +
                                           std::to_string(f.ending.code) + " before it reported";
        break;
    }
    return r;
}

} // namespace

int check_command(int argc, char** argv, const std::function<std::string()>& default_library) {
    CLI::App app{"Runs every case of a parameter database, each in its own process, and reports "
                 "them in one document with an exit code for CI.",
                 "tobrix-run check"};
    std::vector<std::string> paths, fail_on_names{"warnings"};
    std::string format_name = "text", rows = "warnings", allow_path, library_path, gate, html_dir;
    std::size_t jobs = cores();
    double timeout = 60;
    app.add_option("paths", paths,
                   "case files, directories (searched recursively for *.json), or - for a list "
                   "of paths on standard input")
        ->required();
    app.add_option("-j,--jobs", jobs, "cases run at once (default: the number of cores)")
        ->check(CLI::PositiveNumber);
    app.add_option("--timeout", timeout, "seconds a case may run before it is stopped")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--format", format_name, "output format")
        ->check(CLI::IsMember({"text", "json", "junit", "csv"}))
        ->capture_default_str();
    app.add_option("--rows", rows, "CSV rows: one per warning or one per pair")
        ->check(CLI::IsMember({"warnings", "pairs"}))
        ->capture_default_str();
    app.add_option("--fail-on", fail_on_names,
                   "what fails the check (exit 1): warnings, changes, refused or never; several "
                   "joined by commas")
        ->delimiter(',')
        ->capture_default_str();
    app.add_option("--allow", allow_path,
                   "allow file: expected warnings, one a line (routine, message number, pair)");
    app.add_option("--library", library_path, "libtobrix.so to load (default: next to tobrix-run)");
    app.add_option("--gate", gate, "message gate policy for every case: yes, no, or numbers");
    app.add_option("--html", html_dir,
                   "also write an HTML page for every case that runs, and index.html, into this "
                   "directory");
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return usage_error(std::string(e.what()) + " (see tobrix-run check --help)");
    }
    if (rows != "warnings" && format_name != "csv")
        return usage_error("--rows: only the csv format has rows");

    AllowList allow;
    engine::RunOptions options;
    FailOn fail_on;
    try {
        fail_on = parse_fail_on(fail_on_names);
        if (!allow_path.empty()) allow = AllowList::read(allow_path);
        if (!gate.empty()) options.gate = engine::parse_gate(gate);
    } catch (const engine::BadInput& e) {
        return usage_error(e.what());
    }
    const auto format = make_format(format_name, {&allow, fail_on, rows == "pairs"});

    std::optional<engine::Library> library;
    try {
        library.emplace(library_path.empty() ? default_library() : library_path);
    } catch (const engine::LoadFailure& e) {
        std::cerr << "tobrix-run check: " << e.what() << "\n";
        return 3;
    }

    if (!html_dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(html_dir, ec);
        if (ec)
            return usage_error("--html " + html_dir +
                               ": cannot make the directory: " + ec.message());
    }

    const auto start = std::chrono::steady_clock::now();
    const std::vector<CasePath> cases = collect_case_paths(paths, std::cin);
    const std::vector<std::string> pages = page_names(cases);
    std::vector<CaseReport> reports(cases.size());
    std::optional<PartSpool> spool;
    try {
        spool.emplace(cases.size());
    } catch (const std::runtime_error& e) {
        return usage_error(e.what());
    }
    std::vector<std::size_t> to_run;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        if (cases[k].error.empty()) {
            to_run.push_back(k);
            continue;
        }
        reports[k].path = cases[k].path;
        reports[k].outcome = Outcome::Unreadable;
        reports[k].error = cases[k].error;
    }

    Progress progress(to_run.size());
    std::size_t done = 0;
    try {
        run_in_children(
            to_run.size(), {jobs, timeout, 0.5},
            [&](std::size_t i) {
                return check_one(cases[to_run[i]].path, *library, options, allow, *format,
                                 html_dir.empty() ? "" : html_dir + "/" + pages[to_run[i]]);
            },
            [&](Finished&& f) {
                const std::size_t k = to_run[f.index];
                CaseReport& r = reports[k];
                bool whole = f.ending.kind == ChildEnding::Kind::Exited && f.ending.code == 0;
                std::string part;
                if (whole) {
                    try {
                        decode(f.bytes, r, part);
                        r.path = cases[k].path;
                    } catch (const std::runtime_error&) {
                        whole = false;
                    }
                }
                if (whole)
                    spool->put(k, part);
                else
                    r = lost(cases[k].path, f, timeout);
                progress.update(++done);
            },
            [&] { progress.update(done); });
    } catch (const std::runtime_error& e) {
        progress.finish();
        std::cerr << "tobrix-run check: " << e.what() << "\n";
        return 2;
    }
    progress.finish();

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Totals totals = totals_of(reports, fail_on, allow, seconds);
    try {
        std::cout << format->head(totals);
        bool first = true;
        for (std::size_t k = 0; k < cases.size(); ++k) {
            if (!first) std::cout << format->separator();
            first = false;
            if (reports[k].failed())
                std::cout << format->failed_part(reports[k]);
            else
                spool->copy(k, std::cout);
        }
        std::cout << format->tail(totals);
        std::cout.flush();
    } catch (const std::runtime_error& e) {
        return usage_error(e.what());
    }
    if (!html_dir.empty()) {
        const std::string failed = write_index(html_dir, reports, pages, fail_on, totals);
        if (!failed.empty())
            return usage_error("--html " + html_dir + "/index.html: cannot write: " + failed);
    }
    return exit_code(totals, fail_on);
}

} // namespace tobrix::check
