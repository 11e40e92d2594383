// The two ways a run can fail before it starts. The engine never prints and never exits: front
// ends catch these and decide what the user sees (tobrix-run: one line on stderr, exit 2 or 3).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/safe_text.h"
#include "engine/source_location.h"

namespace tobrix::engine {

// Input that cannot be run: a case file, a gate policy, an option. what() is the whole line,
// "SOURCE:LINE:COLUMN: PATH: WHAT" when the place in the file is known, the form editors and CI
// systems jump to, else "SOURCE: PATH: WHAT", with the empty parts left out.
class BadInput : public std::runtime_error {
  public:
    BadInput(const std::string& source, const std::string& path, const std::string& problem,
             SourceLocation where = {})
        : std::runtime_error(join(escape_controls(source), where, escape_controls(path),
                                  escape_controls(problem))),
          source_(escape_controls(source)), path_(escape_controls(path)),
          problem_(escape_controls(problem)), where_(where) {}

    // The file name, "built-in example (...)", "-" for standard input, "--gate" for an option;
    // may be empty.
    const std::string& source() const { return source_; }
    // JSON path, "$.blocks.GMELCN[2].pair[1]"; empty for malformed JSON or a whole-file problem.
    const std::string& path() const { return path_; }
    // What is wrong, one line, control characters escaped.
    const std::string& problem() const { return problem_; }
    // Where in the source the faulty value begins (for a field that is missing, the object
    // that lacks it); unknown for an option, an unreadable file or a value from no file.
    const SourceLocation& where() const { return where_; }

  private:
    static std::string join(const std::string& source, const SourceLocation& where,
                            const std::string& path, const std::string& problem) {
        std::string s = source;
        if (where.known()) s += (s.empty() ? "" : ":") + location_text(where);
        for (const std::string* part : {&path, &problem})
            if (!part->empty()) s += (s.empty() ? "" : ": ") + *part;
        return s;
    }
    std::string source_, path_, problem_;
    SourceLocation where_;
};

// libtobrix.so cannot be loaded, or lacks a routine the case names.
class LoadFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

} // namespace tobrix::engine
