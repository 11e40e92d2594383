// The three forms of a diff: text for a terminal, one JSON document for programs, Markdown for a
// pull-request comment. Each draws the same list of differences.
#pragma once

#include <ostream>

#include <nlohmann/json.hpp>

#include "run/diff/case_diff.h"

namespace tobrix::run {

void print_diff_text(const CaseDiff& d, std::ostream& out);
nlohmann::ordered_json diff_json(const CaseDiff& d);
void print_diff_markdown(const CaseDiff& d, std::ostream& out);

} // namespace tobrix::run
