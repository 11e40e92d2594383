#include "run/check/check_command.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>

#include <CLI/CLI.hpp>
#include <sched.h>
#include <sys/resource.h>

#include "engine/engine.h"
#include "run/case_file.h"
#include "run/check/case_paths.h"
#include "run/check/check_format.h"
#include "run/check/child_pool.h"
#include "run/check/html_pages.h"
#include "run/check/part_spool.h"
#include "run/check/progress.h"
#include "run/html/html_report.h"
#include "run/output_file.h"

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

// The signal that interrupted the run (SIGINT or SIGTERM), or 0.
volatile std::sig_atomic_t interrupted = 0;

void on_interrupt(int signal) {
    interrupted = signal;
}

// Until destroyed, SIGINT and SIGTERM set `interrupted` instead of ending the process.
class InterruptsCaught {
  public:
    InterruptsCaught() {
        struct sigaction a = {};
        a.sa_handler = on_interrupt;
        sigemptyset(&a.sa_mask);
        sigaction(SIGINT, &a, &old_int_);
        sigaction(SIGTERM, &a, &old_term_);
    }
    ~InterruptsCaught() {
        sigaction(SIGINT, &old_int_, nullptr);
        sigaction(SIGTERM, &old_term_, nullptr);
    }
    InterruptsCaught(const InterruptsCaught&) = delete;
    InterruptsCaught& operator=(const InterruptsCaught&) = delete;

  private:
    struct sigaction old_int_ = {}, old_term_ = {};
};

// The most workers the descriptor limit leaves room for: each holds two pipes' ends here, and
// some descriptors stay for the output, the library and the spool.
std::size_t most_workers() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1 << 20;
    return limit.rlim_cur > 64 ? static_cast<std::size_t>((limit.rlim_cur - 32) / 2) : 1;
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
                      const CheckFormat& format, int page_dir, const std::string& page) {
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
            const std::string failed = run::write_file_at(page_dir, page, run::html_page(result));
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
    case ChildEnding::Kind::OutOfMemory:
        r.outcome = Outcome::Crashed;
        r.error = path + ": the run ran out of memory";
        break;
    case ChildEnding::Kind::NotRun:
        r.outcome = Outcome::Crashed;
        r.error = path + ": the check could not run it: " + f.bytes;
        break;
    case ChildEnding::Kind::WorkerLost:
        r.outcome = Outcome::Crashed;
        r.error = path + ": the worker running it ended: " + f.bytes;
        break;
    }
    // SIGKILL that the pool did not send is most often the kernel's out-of-memory killer.
    if (f.ending.kind == ChildEnding::Kind::Signalled && f.ending.code == SIGKILL)
        r.error += ", sent from outside (the out-of-memory killer sends it)";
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
    // A deadline this far off would overflow the clock, and NaN compares false with every time.
    if (!std::isfinite(timeout) || timeout > 1e8)
        return usage_error("--timeout: " + seconds_text(timeout) +
                           " is not a number of seconds up to 100000000");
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

    // The page directory is opened once: every page and the index are written relative to it,
    // so that a link planted in the path meanwhile cannot send them elsewhere.
    run::UniqueFd page_dir;
    if (!html_dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(html_dir, ec);
        if (ec)
            return usage_error("--html " + html_dir +
                               ": cannot make the directory: " + ec.message());
        std::string error;
        page_dir = run::open_output_directory(html_dir, error);
        if (!page_dir) return usage_error("--html " + html_dir + ": cannot open: " + error);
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
    // Every case is listed in the index but those a stopped run did not finish.
    std::vector<bool> finished(cases.size(), true);
    if (page_dir) {
        // A stale index must not survive this run: until the end, the index says so.
        const std::string failed =
            write_index(page_dir.get(), reports, pages, std::vector<bool>(cases.size(), false),
                        fail_on, Totals{}, "running");
        if (!failed.empty())
            return usage_error("--html " + html_dir + "/index.html: cannot write: " + failed);
    }
    const std::size_t effective_jobs = std::min(jobs, cases.size());
    if (effective_jobs > most_workers())
        return usage_error("-j " + std::to_string(jobs) +
                           ": more workers than the limit on open "
                           "files allows (" +
                           std::to_string(most_workers()) + "; see ulimit -n)");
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

    for (std::size_t k : to_run) finished[k] = false;

    Progress progress(to_run.size());
    std::size_t done = 0;
    interrupted = 0;
    bool whole_run = true;
    try {
        const InterruptsCaught interrupts;
        whole_run = run_in_children(
            to_run.size(), {jobs, timeout, 0.5, &interrupted},
            [&](std::size_t i) {
                return check_one(cases[to_run[i]].path, *library, options, allow, *format,
                                 page_dir.get(), page_dir ? pages[to_run[i]] : "");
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
                finished[k] = true;
                progress.update(++done);
            },
            [&] { progress.update(done); });
    } catch (const std::runtime_error& e) {
        progress.finish();
        if (page_dir) run::remove_temporaries(page_dir.get());
        std::cerr << "tobrix-run check: " << e.what() << "\n";
        return 2;
    }
    progress.finish();
    // Pages of children killed at the time limit or by the interrupt may be left half made.
    if (page_dir) run::remove_temporaries(page_dir.get());

    // A stopped run reports the cases that finished, and says that it stopped.
    std::vector<CaseReport> finished_reports;
    for (std::size_t k = 0; k < cases.size(); ++k)
        if (finished[k]) finished_reports.push_back(reports[k]);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Totals totals = totals_of(finished_reports, fail_on, allow, seconds);
    try {
        std::cout << format->head(totals);
        bool first = true;
        for (std::size_t k = 0; k < cases.size(); ++k) {
            if (!finished[k]) continue;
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
    const std::string stopped_by = whole_run                ? ""
                                   : interrupted == SIGTERM ? "terminated"
                                                            : "interrupted";
    if (page_dir) {
        const std::string failed =
            write_index(page_dir.get(), reports, pages, finished, fail_on, totals, stopped_by);
        if (!failed.empty())
            return usage_error("--html " + html_dir + "/index.html: cannot write: " + failed);
    }
    if (!whole_run) {
        std::cerr << "tobrix-run check: " << stopped_by << " after " << done << " of "
                  << to_run.size() << " cases: the report holds the cases that finished\n";
        return 128 + interrupted;
    }
    return exit_code(totals, fail_on);
}

} // namespace tobrix::check
