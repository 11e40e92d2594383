/*
 * Names the HTML page of each case and writes the index that links to them. page_names() gives one
 * name per case in the order of the cases, and write_index() reads reports, names and listed by
 * the same index, so the three must line up.
 */
#include "run/check/html_pages.h"

#include <cstdio>
#include <functional>
#include <set>

#include "run/check/check_format.h"
#include "run/html/html_report.h"
#include "run/output_file.h"
#include "run/report_text.h"

namespace tobrix::check {

std::vector<std::string> page_names(const std::vector<CasePath>& cases) {
    std::vector<std::string> names;
    // "index" is taken from the start, so a case called index.json becomes index-2.html and does
    // not overwrite the index page.
    std::set<std::string> taken{"index"};
    for (const CasePath& c : cases) {
        std::string stem = c.path;
        if (stem.size() > 5 && stem.ends_with(".json")) stem.resize(stem.size() - 5);
        for (char& ch : stem) {
            const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                               (ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == '_';
            // Slashes go too, so all pages lie in one directory. "a/b.json" and "a_b.json" both
            // become "a_b"; the second gets "a_b-2" below.
            if (!plain) ch = '_';
        }
        // 255 bytes is the longest file name most file systems take, "-NN.html" included.
        if (stem.size() > 240) {
            char hash[16];
            std::snprintf(hash, sizeof hash, "_%08zx", std::hash<std::string>{}(stem)&0xffffffff);
            // 200 bytes plus "_" and eight hex digits make 209, which leaves room for a counter
            // and ".html". The hash is of the whole stem, so long names with the same start
            // usually stay apart.
            stem = stem.substr(0, 200) + hash;
        }
        std::string name = stem;
        for (int k = 2; taken.count(name); ++k) name = stem + "-" + std::to_string(k);
        taken.insert(name);
        names.push_back(name + ".html");
    }
    return names;
}

std::string write_index(int dir_fd, const std::vector<CaseReport>& reports,
                        const std::vector<std::string>& names, const std::vector<bool>& listed,
                        const FailOn& fail_on, const Totals& totals,
                        const std::string& incomplete) {
    std::vector<run::IndexEntry> entries;
    for (std::size_t k = 0; k < reports.size(); ++k) {
        // Skips a case that is not to be listed, though the totals in the title are passed in and
        // not recounted here.
        if (!listed[k]) continue;
        const CaseReport& r = reports[k];
        run::IndexEntry e;
        e.name = r.path;
        if (r.failed()) {
            // A case that could not be checked gets no link, only its outcome and error.
            e.status = std::string(outcome_name(r.outcome)) + ": " + error_detail(r);
            e.ok = false;
        } else {
            e.href = names[k];
            e.ok = !case_fails(r, fail_on);
            e.status = e.ok ? "passed" : "failed";
            e.warnings = std::to_string(r.warnings);
            if (r.allowed) e.warnings += " (" + std::to_string(r.allowed) + " allowed)";
            e.values_changed = std::to_string(r.values_changed);
        }
        entries.push_back(std::move(e));
    }
    std::string title = "tobrix-run check: " + run::count_text(totals.cases, "case") + ", " +
                        std::to_string(totals.failing) + " failing, " +
                        std::to_string(totals.errors()) + " not checked";
    // A run that was cut short says so in the title, since its counts may not cover every case.
    if (!incomplete.empty()) title += " (incomplete: " + incomplete + ")";
    return run::write_file_at(dir_fd, "index.html", run::html_index(title, entries));
}

} // namespace tobrix::check
