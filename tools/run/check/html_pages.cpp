#include "run/check/html_pages.h"

#include <set>

#include "run/check/check_format.h"
#include "run/html/html_report.h"
#include "run/html/page_file.h"
#include "run/report_text.h"

namespace tobrix::check {

std::vector<std::string> page_names(const std::vector<CasePath>& cases) {
    std::vector<std::string> names;
    std::set<std::string> taken{"index"};
    for (const CasePath& c : cases) {
        std::string stem = c.path;
        if (stem.size() > 5 && stem.ends_with(".json")) stem.resize(stem.size() - 5);
        for (char& ch : stem) {
            const bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                               (ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == '_';
            if (!plain) ch = '_';
        }
        std::string name = stem;
        for (int k = 2; taken.count(name); ++k) name = stem + "-" + std::to_string(k);
        taken.insert(name);
        names.push_back(name + ".html");
    }
    return names;
}

std::string write_index(const std::string& dir, const std::vector<CaseReport>& reports,
                        const std::vector<std::string>& names, const FailOn& fail_on,
                        const Totals& totals) {
    std::vector<run::IndexEntry> entries;
    for (std::size_t k = 0; k < reports.size(); ++k) {
        const CaseReport& r = reports[k];
        run::IndexEntry e;
        e.name = r.path;
        if (r.failed()) {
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
    const std::string title = "tobrix-run check: " + run::count_text(totals.cases, "case") + ", " +
                              std::to_string(totals.failing) + " failing, " +
                              std::to_string(totals.errors()) + " not checked";
    return run::write_page(dir + "/index.html", run::html_index(title, entries));
}

} // namespace tobrix::check
