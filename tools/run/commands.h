// The commands of tobrix-run beyond running one case: `tobrix-run NAME ARGS...`. Each lives in a
// file of its own; check has its own directory.
#pragma once

#include <string_view>

namespace tobrix::run {

struct Command {
    std::string_view name;
    std::string_view what;              // one line for tobrix-run --help
    int (*main)(int argc, char** argv); // argv[0] is the command's name; returns the exit code
};

int schema_command(int argc, char** argv);
int diff_command(int argc, char** argv);
int import_command(int argc, char** argv);
int export_command(int argc, char** argv);

inline constexpr Command kCommands[] = {
    {"schema", "print the JSON Schema of case files", schema_command},
    {"diff", "list what differs between two cases (see tobrix-run diff --help)", diff_command},
    {"import", "make a case file from CSV tables (see tobrix-run import --help)", import_command},
    {"export", "write a case's final blocks as CSV tables (see tobrix-run export --help)",
     export_command},
};

} // namespace tobrix::run
