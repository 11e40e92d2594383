/*
 * Runs the check from the command line to the exit code. The parent reads the options, gathers the
 * cases and has run_in_children() call check_one() for each in a child, which sends back an
 * encoded report with one rendered part per output. The parent decodes it, or makes a substitute
 * with lost(), and keeps the parts in a spool where slot k * streams + o belongs to case k and
 * output o. The reports are written after the run, since their heads need the totals. Output 0 is
 * the console; the others are files.
 */
#include "run/check/check_command.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>

#include <CLI/CLI.hpp>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "engine/engine.h"
#include "run/case_file.h"
#include "run/check/case_paths.h"
#include "run/check/check_format.h"
#include "run/check/child_pool.h"
#include "run/check/html_pages.h"
#include "run/check/part_spool.h"
#include "run/check/progress.h"
#include "run/command_line.h"
#include "run/html/html_report.h"
#include "run/output_file.h"
#include "run/report_text.h"

namespace tobrix::check {

namespace {

using run::usage_error;

// Where each report goes: the console (standard output) or a file.
struct Output {
    std::string format;
    std::string file; // empty: standard output
};

// These codes are returned from several places in this file, so a change there has to be made here
// too.
constexpr const char* kExitCodes =
    "Exit codes: 0 nothing failed the check; 1 a case's findings did (see --fail-on); 2 a case\n"
    "could not be checked, no case file was found, or the command line or the allow file is\n"
    "wrong; 3 the library cannot be loaded; 4 standard output cannot be written; 5 out of\n"
    "memory; 128 + the signal when SIGINT or SIGTERM stopped the run. Errors are one line on\n"
    "stderr: \"tobrix-run: FILE:LINE:COL: message\" or \"tobrix-run: --option: message\".\n\n"
    "The formats, the allow file and the CI set-ups are described in the tobrix sources'\n"
    "check.md and ci.md (installed in share/doc/tobrix-run, in docs/ of the sources).";

// Pairs each --format with the --output after it; a --format without one is the console's.
// Throws engine::BadInput.
std::vector<Output> outputs_of(const CLI::App& app, const std::vector<std::string>& formats,
                               const std::vector<std::string>& files) {
    std::vector<Output> out;
    std::optional<std::string> pending;
    // The values of each option come in a list of their own; f and o count through the two lists
    // while parse_order() tells how the options were interleaved.
    std::size_t f = 0, o = 0;
    for (const CLI::Option* opt : app.parse_order()) {
        if (opt->get_name() == "--format") {
            // A second --format while one still waits would leave the first without a destination.
            if (pending)
                throw engine::BadInput("--format", "",
                                       "\"" + *pending +
                                           "\" has no --output FILE after it; only "
                                           "the last --format may go to standard output");
            pending = run::choice_option("--format", formats.at(f++), format_names());
        } else if (opt->get_name() == "--output") {
            if (!pending)
                throw engine::BadInput("--output", "",
                                       "say which format goes to " + files.at(o) +
                                           " with --format FORMAT before it");
            out.push_back({*pending, files.at(o++)});
            // Uses up the format, so a second --output needs a --format of its own.
            pending.reset();
        }
    }
    // The console goes in front, which makes it index 0 for the callers. "--format json --output
    // a.json --format csv" gives csv for the console, then json for a.json; with no format left
    // over, the console gets text.
    out.insert(out.begin(), Output{pending.value_or("text"), ""});
    return out;
}

// --color: colour on the console when it is a terminal that shows it and NO_COLOR is not set.
bool use_color(const std::string& when) {
    if (when != "auto") return when == "always";
    const char* no_color = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    // An empty NO_COLOR counts as not set, and a missing TERM does not rule colour out.
    return isatty(STDOUT_FILENO) == 1 && !(no_color && *no_color) &&
           !(term && std::string_view(term) == "dumb");
}

std::size_t cores() {
    cpu_set_t set;
    // Counts the processors this process may run on, which taskset or a container can make fewer
    // than the machine has. If the mask cannot be read, the answer is 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&set));
    return 1;
}

// The signal that interrupted the run (SIGINT or SIGTERM), or 0.
volatile std::sig_atomic_t interrupted = 0;

void on_interrupt(int signal) {
    // Stores the number and nothing more, since few library calls are allowed inside a handler.
    interrupted = signal;
}

// Until destroyed, SIGINT and SIGTERM set `interrupted` instead of ending the process.
class InterruptsCaught {
  public:
    // sa_flags stays 0, so without SA_RESTART a blocking call that can be interrupted returns with
    // EINTR when the signal comes, and the flag can be seen soon.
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
    // A copy would put the old handlers back a second time, and too early.
    InterruptsCaught(const InterruptsCaught&) = delete;
    InterruptsCaught& operator=(const InterruptsCaught&) = delete;

  private:
    struct sigaction old_int_ = {}, old_term_ = {};
};

// The most workers the descriptor limit leaves room for: each holds two pipes' ends here, and
// some descriptors stay for the output, the library and the spool.
std::size_t most_workers() {
    rlimit limit{};
    // No limit, or one that cannot be read, gives 1048576, far above the 1024 that -j accepts.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1 << 20;
    // A limit of 1024 leaves room for (1024 - 32) / 2 = 496 workers. At 34 or below the answer is
    // still 1, which also keeps the unsigned subtraction from wrapping.
    return limit.rlim_cur > 34 ? static_cast<std::size_t>((limit.rlim_cur - 32) / 2) : 1;
}

std::string seconds_text(double s) {
    std::ostringstream o;
    // Stream formatting prints 60 as "60" and 0.5 as "0.5", where std::to_string would add zeros
    // up to six decimals.
    o << s;
    return o.str();
}

// Runs in the child: the case's report and its part of the output, and its page when `page`
// names one (a page that cannot be written ends the child with the line saying why).
std::string check_one(const std::string& path, const engine::Library& library,
                      const engine::RunOptions& options, const AllowList& allow,
                      const std::vector<std::unique_ptr<CheckFormat>>& formats, int page_dir,
                      const std::string& page, std::size_t case_limit) {
    const auto start = std::chrono::steady_clock::now();
    CaseReport report;
    report.path = path;
    std::vector<std::string> parts;
    try {
        std::string text;
        // Reading the file and parsing it both throw BadInput; the inner try marks the first as
        // Unreadable before the outer handler sees it.
        try {
            text = run::read_case_file(path, case_limit);
        } catch (const engine::BadInput& e) {
            report.outcome = Outcome::Unreadable;
            throw;
        }
        const engine::Result result =
            engine::run_case(engine::read_case(text, path), library, options);
        // Replaces the whole report, path included, so the time has to be set after it.
        report = report_of(path, result, allow);
        report.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // One part per format, in the order of `formats`: the parent stores them by that position.
        for (const auto& format : formats) parts.push_back(format->part(report, result));
        if (!page.empty()) {
            const std::string failed = run::write_file_at(page_dir, page, run::html_page(result));
            // Reported as the case's own failure: the run is fine, its page is lost.
            if (!failed.empty()) {
                report.outcome = Outcome::Crashed;
                report.error = path + ": cannot write its page " + page + ": " + failed;
                return encode(report, parts);
            }
        }
    } catch (const engine::BadInput& e) {
        // Keeps the Unreadable set by the inner try; any other BadInput means the case was
        // refused.
        if (report.outcome != Outcome::Unreadable) report.outcome = Outcome::Refused;
        report.error = e.what();
    } catch (const engine::LoadFailure& e) {
        report.outcome = Outcome::Refused;
        report.error = path + ": " + e.what();
    }
    // A failure skipped the timing above or came after it, so the time is taken again here up to
    // this point.
    if (report.failed())
        report.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return encode(report, parts);
}

// The report of a child that did not hand back a whole result.
CaseReport lost(const std::string& path, const Finished& f, double timeout) {
    // Starts from an empty report, so nothing of a half-decoded one survives when the caller
    // assigns this over it.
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
        // Status 0 gets here when the child ended normally but its message did not decode or held
        // the wrong number of parts.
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
        // For this ending, and for a lost worker below, f.bytes holds the reason as text instead
        // of an encoded report.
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
    app.footer(kExitCodes);
    std::vector<std::string> paths, fail_on_names{"warnings"}, format_names_given, output_files;
    std::string rows = "warnings", allow_path, library_path, gate, html_dir, color = "auto";
    // Jobs and timeout are taken as text and converted further down, so that range errors come out
    // in this program's own one-line form.
    std::string jobs_text = std::to_string(cores()), timeout_text = "60", max_case_size;
    bool quiet = false, no_progress = false;
    app.add_option("paths", paths,
                   "case files, directories (searched recursively for *.json), or - for a list "
                   "of paths on standard input")
        ->required();
    app.add_option("-j,--jobs", jobs_text,
                   "cases run at once, 1 to 1024 (default: the number "
                   "of cores)");
    app.add_option("--timeout", timeout_text, "seconds a case may run before it is stopped")
        ->capture_default_str();
    // allow_extra_args(false) limits each --format to one value; without it, paths that follow
    // could be taken as more formats.
    app.add_option("--format", format_names_given,
                   "output format: text (the default), json, junit, csv, github, gitlab or "
                   "sarif; before --output, the format of that file")
        ->allow_extra_args(false);
    app.add_option("--output", output_files,
                   "write the report in the --format given before it to this file; the console "
                   "keeps the text view (several --format F --output FILE pairs may be given)")
        ->allow_extra_args(false);
    app.add_option("--rows", rows, "CSV rows: one per warning or one per pair")
        ->capture_default_str();
    app.add_option("--fail-on", fail_on_names,
                   "what fails the check (exit 1): warnings, changes, notes, refused or never; "
                   "several joined by commas")
        ->delimiter(',')
        ->allow_extra_args(false)
        ->capture_default_str();
    app.add_option("--allow", allow_path,
                   "allow file: expected warnings, one a line ([glob:] routine, message number, "
                   "pair)");
    app.add_option("--library", library_path,
                   "libtobrix.so to load (default: $TOBRIX_LIBRARY, else next to tobrix-run)");
    app.add_option("--gate", gate, "message gate policy for every case: yes, no, or numbers");
    app.add_option("--max-case-size", max_case_size,
                   "the largest case file read, in MiB (default 256)");
    app.add_option("--html", html_dir,
                   "also write an HTML page for every case that runs, and index.html, into this "
                   "directory");
    app.add_flag("-q,--quiet", quiet, "text: print only the failing cases and the summary");
    app.add_flag("--no-progress", no_progress,
                 "no progress line on standard error (none either when it is not a terminal or "
                 "TERM is dumb)");
    app.add_option("--color", color,
                   "colour the text view: auto (on a terminal, unless NO_COLOR is set), always "
                   "or never")
        ->capture_default_str();
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return usage_error(run::parse_error_line(app, e));
    }

    AllowList allow;
    engine::RunOptions options;
    FailOn fail_on;
    std::size_t case_limit = run::kMaxCaseBytes;
    std::vector<Output> outputs;
    std::size_t jobs = 1;
    double timeout = 60;
    // All values are checked, and the allow file is read, before the library is loaded or any file
    // is written, so a mistyped option leaves nothing behind.
    try {
        jobs = run::whole_number_option("-j", jobs_text, 1, 1024);
        timeout = run::seconds_option("--timeout", timeout_text, 7 * 24 * 3600);
        outputs = outputs_of(app, format_names_given, output_files);
        run::choice_option("--rows", rows, {"warnings", "pairs"});
        color = run::choice_option("--color", color, {"auto", "always", "never"});
        // Looks at every output, not just the console, since the csv report may go to a file.
        if (rows != "warnings" && std::none_of(outputs.begin(), outputs.end(),
                                               [](const Output& o) { return o.format == "csv"; }))
            throw engine::BadInput("--rows", "", "only the csv format has rows");
        fail_on = parse_fail_on(fail_on_names);
        if (!allow_path.empty()) allow = AllowList::read(allow_path);
        if (!gate.empty()) options.gate = engine::parse_gate(gate);
        if (!max_case_size.empty()) case_limit = run::parse_case_size(max_case_size);
    } catch (const engine::BadInput& e) {
        return usage_error(e.what());
    }
    std::vector<std::unique_ptr<CheckFormat>> formats;
    // formats[o] belongs to outputs[o]. Each format is given the address of `allow`, which must
    // therefore stay in place until the reports are written.
    for (const Output& o : outputs) {
        // Colour is decided for the console's text alone, so a text report written to a file gets
        // no colour even with --color always.
        const bool console_text = o.file.empty() && o.format == "text";
        formats.push_back(make_format(
            o.format, {&allow, fail_on, rows == "pairs", quiet, console_text && use_color(color)}));
    }

    // An optional, so that the library can be built inside the try and still be there for the run.
    std::optional<engine::Library> library;
    try {
        library.emplace(library_path.empty() ? default_library() : library_path);
    } catch (const engine::LoadFailure& e) {
        std::cerr << "tobrix-run: " << e.what() << "\n";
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

    // The clock starts before the directories are searched, so the total time includes the search.
    const auto start = std::chrono::steady_clock::now();
    const std::vector<CasePath> cases = collect_case_paths(paths, std::cin);
    if (cases.empty()) {
        std::string given;
        for (std::size_t k = 0; k < paths.size(); ++k)
            given += (k ? ", " : "") + (paths[k] == "-" ? std::string("standard input")
                                                        : engine::escape_controls(paths[k]));
        return usage_error(given + ": no case file to check (directories are searched for "
                                   "*.json)");
    }
    // Has the same indexes as `cases`, and the index page takes both the reports and these names
    // by them.
    const std::vector<std::string> pages = page_names(cases);
    std::vector<CaseReport> reports(cases.size());
    const std::size_t streams = outputs.size();
    std::optional<PartSpool> spool;
    try {
        // One slot for each case and output, including cases that will fail and leave theirs
        // empty.
        spool.emplace(cases.size() * streams);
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
    // With 3 cases, -j 1024 is weighed against the descriptor limit as 3 workers.
    const std::size_t effective_jobs = std::min(jobs, cases.size());
    if (effective_jobs > most_workers())
        return usage_error("-j " + std::to_string(jobs) +
                           ": more workers than the limit on open "
                           "files allows (" +
                           std::to_string(most_workers()) + "; see ulimit -n)");
    std::vector<std::size_t> to_run;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        // An entry with an error is a directory that could not be searched or a bad line of the
        // list. It is reported as unreadable without a child and stays marked as finished.
        if (cases[k].error.empty()) {
            to_run.push_back(k);
            continue;
        }
        reports[k].path = cases[k].path;
        reports[k].outcome = Outcome::Unreadable;
        reports[k].error = cases[k].error;
    }

    // Set only now: from here on, a case counts as finished once its result has been taken in.
    for (std::size_t k : to_run) finished[k] = false;

    Progress progress(to_run.size(), !no_progress);
    std::size_t done = 0;
    // Cleared before the handlers go in, so that a signal caught later is not wiped out.
    interrupted = 0;
    bool whole_run = true;
    try {
        // Lives as long as the try block, so the old handlers are back, after an exception too,
        // before the reports are written.
        const InterruptsCaught interrupts;
        // Indexes here count through to_run, not cases: if cases 0 and 2 are to run, i = 1 stands
        // for case 2.
        whole_run = run_in_children(
            to_run.size(), {jobs, timeout, 0.5, &interrupted},
            [&](std::size_t i) {
                return check_one(cases[to_run[i]].path, *library, options, allow, formats,
                                 page_dir.get(), page_dir ? pages[to_run[i]] : "", case_limit);
            },
            [&](Finished&& f) {
                // Back from the position in to_run to the one in cases, which the reports, the
                // pages and the spool use.
                const std::size_t k = to_run[f.index];
                CaseReport& r = reports[k];
                bool whole = f.ending.kind == ChildEnding::Kind::Exited && f.ending.code == 0;
                std::vector<std::string> parts;
                if (whole) {
                    try {
                        decode(f.bytes, r, parts);
                        // The message carries no path, so it is filled in from the parent's own
                        // list.
                        r.path = cases[k].path;
                        // A failed report may come with fewer parts, or none. One that ran must
                        // have a part for every output, or parts[o] below would read past the end.
                        whole = r.failed() || parts.size() == streams;
                    } catch (const std::runtime_error&) {
                        // The report may be half filled by now; lost() replaces it as a whole.
                        whole = false;
                    }
                }
                if (!whole)
                    r = lost(cases[k].path, f, timeout);
                else if (!r.failed())
                    for (std::size_t o = 0; o < streams; ++o) spool->put(k * streams + o, parts[o]);
                // Set for failed and lost cases as well: finished means that there is a report,
                // not that the case ran.
                finished[k] = true;
                progress.update(++done);
            },
            [&] { progress.update(done); });
    } catch (const std::runtime_error& e) {
        progress.finish();
        // The early return must clear up half-written pages as well, because the call after the
        // run is not reached.
        if (page_dir) run::remove_temporaries(page_dir.get());
        std::cerr << "tobrix-run: " << e.what() << "\n";
        return 2;
    }
    progress.finish();
    // Pages of children killed at the time limit or by the interrupt may be left half made.
    if (page_dir) run::remove_temporaries(page_dir.get());

    // A stopped run reports the cases that finished, and says that it stopped.
    std::vector<CaseReport> finished_reports;
    // The indexes of this shorter list no longer match `cases`, so the code that needs spool slots
    // or page names keeps using reports and finished.
    for (std::size_t k = 0; k < cases.size(); ++k)
        if (finished[k]) finished_reports.push_back(reports[k]);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Totals totals = totals_of(finished_reports, fail_on, allow, seconds);
    // Each output: the head, the non-empty parts in path order with separators, the tail.
    const auto write = [&](std::size_t o, std::ostream& out) {
        const CheckFormat& format = *formats[o];
        out << format.head(totals);
        bool first = true;
        for (std::size_t k = 0; k < cases.size(); ++k) {
            if (!finished[k]) continue;
            // A failed case has nothing in the spool, so its part is rendered here from the
            // report.
            const std::string failed = reports[k].failed() ? format.failed_part(reports[k]) : "";
            const std::size_t n =
                reports[k].failed() ? failed.size() : spool->size(k * streams + o);
            // Empty parts are skipped before the separator is written: sizes 5, 0 and 7 give part,
            // separator, part, with no doubled separator.
            if (n == 0) continue;
            if (!first) out << format.separator();
            first = false;
            if (reports[k].failed())
                out << failed;
            else
                spool->copy(k * streams + o, out);
        }
        out << format.tail(totals);
        out.flush();
    };
    // Starts from what the cases showed; an output file that cannot be written, or an unknown
    // component ID, raises it to 2 below.
    int code = exit_code(totals, fail_on);
    try {
        // Files come first and the console last, so a file that fails is reported while the other
        // outputs are still written.
        for (std::size_t o = 1; o < streams; ++o) {
            // The report is put together in memory first, so a spool error while it is built
            // leaves the output file untouched.
            std::ostringstream text;
            write(o, text);
            const std::string failed = run::write_file(outputs[o].file, text.str());
            if (!failed.empty()) {
                // Called for its message; the result is dropped and the loop goes on, with 2 kept
                // as the exit code.
                usage_error("--output " + engine::escape_controls(outputs[o].file) +
                            ": cannot write: " + failed);
                code = 2;
            }
        }
        write(0, std::cout);
    } catch (const std::runtime_error& e) {
        return usage_error(e.what());
    }
    const std::string stopped_by = whole_run                ? ""
                                   : interrupted == SIGTERM ? "terminated"
                                                            : "interrupted";
    if (page_dir) {
        // Replaces the "running" index written before the run. After a stop, it takes the reason
        // and which cases finished.
        const std::string failed =
            write_index(page_dir.get(), reports, pages, finished, fail_on, totals, stopped_by);
        if (!failed.empty())
            return usage_error("--html " + html_dir + "/index.html: cannot write: " + failed);
        std::cerr << "tobrix-run: wrote " << run::count_text(totals.cases - totals.errors(), "page")
                  << " and " << engine::escape_controls(html_dir) << "/index.html\n";
    }
    if (!allow.empty()) {
        std::vector<std::pair<std::string, std::vector<std::string>>> components;
        // A case that failed has no component list to compare with, so it is left out.
        for (const CaseReport& r : finished_reports)
            if (!r.failed()) components.emplace_back(r.path, r.components);
        for (const std::string& line : allow.unknown_components(components)) {
            usage_error(line);
            code = 2;
        }
    }
    // Comes after the outputs and the index, so an interrupted run still leaves its reports
    // behind.
    if (!whole_run) {
        std::cerr << "tobrix-run: " << stopped_by << " after " << done << " of " << to_run.size()
                  << " cases: the report holds the cases that finished\n";
        // SIGINT gives 130 and SIGTERM 143, in place of whatever code the findings led to.
        return 128 + interrupted;
    }
    return code;
}

} // namespace tobrix::check
