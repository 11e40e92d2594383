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
// with "-2", "-3", ... where two paths would give the same name. A name too long for a file
// system keeps its first 200 bytes and a hash of the rest ("..._3f2a9c1e.html").
std::vector<std::string> page_names(const std::vector<CasePath>& cases);

// Writes index.html into the directory `dir_fd`: one line per case whose `listed` is true,
// linking to its page when it ran; `incomplete`, when not empty, says in the title why the list
// is not the whole run ("interrupted"). Returns what went wrong, or an empty string.
std::string write_index(int dir_fd, const std::vector<CaseReport>& reports,
                        const std::vector<std::string>& names, const std::vector<bool>& listed,
                        const FailOn& fail_on, const Totals& totals,
                        const std::string& incomplete = "");

} // namespace tobrix::check
