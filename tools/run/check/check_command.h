// tobrix-run check PATH...: runs every case of a parameter database, each in a child process of
// its own, and reports them in one document (text, JSON, JUnit XML or CSV) with an exit code
// fit for CI: 0 nothing met --fail-on, 1 something did, 2 a case could not be checked or the
// command line is wrong, 3 the library cannot be loaded.
#pragma once

#include <functional>
#include <string>

namespace tobrix::check {

// `argv[0]` is "check". `default_library` gives the library to load when --library is not given
// (it throws engine::LoadFailure when there is none).
int check_command(int argc, char** argv, const std::function<std::string()>& default_library);

} // namespace tobrix::check
