// The case files a check runs: files as given, directories searched recursively for *.json, and
// `-` for a list of such paths on standard input, one a line.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace tobrix::check {

struct CasePath {
    std::string path;  // normalised ("examples/x.json", never "./examples//x.json")
    std::string error; // why a directory cannot be searched; empty for a case file to run
};

// Sorted by path, each once. A path that does not exist is kept: reading it reports why.
std::vector<CasePath> collect_case_paths(const std::vector<std::string>& args, std::istream& list);

} // namespace tobrix::check
