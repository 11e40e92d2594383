// check --html DIR: a page for every case that ran, written by the child that ran it from the
// engine's result, and an index of all cases that links to them.
#pragma once

#include <string>
#include <vector>

#include "run/check/case_paths.h"
#include "run/check/case_report.h"
#include "run/check/verdict.h"

namespace tobrix::check {

// The file name of each case's page, in the cases' order: its path with ".json" dropped and
// every character other than a letter, digit, '.', '-' or '_' made '_' ("examples_mea.html"),
// with "-2", "-3", ... where two paths would give the same name.
std::vector<std::string> page_names(const std::vector<CasePath>& cases);

// Writes DIR/index.html: one line per case, linking to its page when it ran. Returns what went
// wrong, or an empty string.
std::string write_index(const std::string& dir, const std::vector<CaseReport>& reports,
                        const std::vector<std::string>& names, const FailOn& fail_on,
                        const Totals& totals);

} // namespace tobrix::check
