// A path glob of the allow file, matched in time proportional to the glob's length times the
// path's, whatever the glob: `*` matches any characters (`/` included), `?` any one, `\` makes
// the next character plain, and `[...]` a set of characters (`[!...]` or `[^...]` its complement,
// `a-z` a range, `[:digit:]` and the other classes of <ctype.h>), as fnmatch(3) without flags
// reads a well-formed glob, characters being bytes. fnmatch itself promises no bound on its time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tobrix::check {

class PathGlob {
  public:
    explicit PathGlob(std::string_view pattern);
    bool matches(std::string_view path) const;

  private:
    // One token of the pattern: `*`, or what one character must be.
    struct Token {
        bool star = false;
        bool any = false;     // `?`
        bool negated = false; // a set that matches what it does not name
        std::string chars;    // a plain character, or a set's single characters
        std::string ranges;   // a set's ranges, two bytes each: first and last
        std::string classes;  // a set's classes, each its index in path_glob.cpp's table
        bool one(unsigned char c) const;
    };
    enum class SetEnd { Closed, Unclosed, Never };
    static SetEnd read_set(std::string_view pattern, std::size_t& at, Token& t);
    std::vector<Token> tokens_;
    bool never_ = false; // a lone `\` at the end, or a class fnmatch does not know
};

} // namespace tobrix::check
