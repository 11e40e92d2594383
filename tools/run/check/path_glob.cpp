#include "run/check/path_glob.h"

#include <cctype>
#include <cstddef>
#include <optional>

namespace tobrix::check {

namespace {

// The classes a set may name, `[:digit:]`; a token keeps each as its index here.
struct CharClass {
    std::string_view name;
    int (*test)(int);
};
constexpr CharClass kClasses[] = {{"alnum", isalnum}, {"alpha", isalpha}, {"blank", isblank},
                                  {"cntrl", iscntrl}, {"digit", isdigit}, {"graph", isgraph},
                                  {"lower", islower}, {"print", isprint}, {"punct", ispunct},
                                  {"space", isspace}, {"upper", isupper}, {"xdigit", isxdigit}};

// A collating symbol [.c.] at p[j], which in bytes is c alone; nullopt for one fnmatch refuses
// (unclosed, or of more than one character).
std::optional<char> collating_symbol(std::string_view p, std::size_t j) {
    if (p.find(".]", j + 2) != j + 3) return std::nullopt;
    return p[j + 2];
}

} // namespace

// Reads the set whose `[` is just before p[j], as fnmatch reads one: its `!` or `^`, a `]` first
// as a member, members `\`-escaped, ranges, classes [:name:], equivalence classes [=c=] and
// collating symbols [.c.] (in bytes, c alone). Leaves j after the `]`.
PathGlob::SetEnd PathGlob::read_set(std::string_view p, std::size_t& j, Token& t) {
    if (j < p.size() && (p[j] == '!' || p[j] == '^')) t.negated = true, ++j;
    for (bool first = true;; first = false) {
        if (j == p.size()) return SetEnd::Unclosed;
        char a = p[j];
        if (a == ']' && !first) {
            ++j;
            return SetEnd::Closed;
        }
        const char next = j + 1 < p.size() ? p[j + 1] : '\0';
        bool symbol = false; // a collating symbol starts a range even before a `]`
        if (a == '[' && next == ':') {
            // A class name is letters from a to y, as fnmatch reads one (no class has a z);
            // anything else makes the `[` a member.
            std::size_t q = j + 2;
            while (q < p.size() && p[q] >= 'a' && p[q] < 'z') ++q;
            if (q + 1 < p.size() && p[q] == ':' && p[q + 1] == ']') {
                const std::string_view name = p.substr(j + 2, q - j - 2);
                std::size_t n = 0;
                while (n < std::size(kClasses) && kClasses[n].name != name) ++n;
                if (n == std::size(kClasses)) return SetEnd::Never;
                t.classes += static_cast<char>(n);
                j = q + 2;
                continue;
            }
            ++j;
        } else if (a == '[' && next == '=') {
            if (j + 4 < p.size() && p[j + 3] == '=' && p[j + 4] == ']') {
                t.chars += p[j + 2];
                j += 5;
                continue;
            }
            ++j;
        } else if (a == '[' && next == '.') {
            const std::optional<char> s = collating_symbol(p, j);
            if (!s) return SetEnd::Never;
            a = *s;
            j += 5;
            symbol = true;
        } else if (a == '\\') {
            if (j + 1 == p.size()) return SetEnd::Never;
            a = p[j + 1];
            j += 2;
        } else {
            ++j;
        }
        // A range a-b; a `-` before the `]` is a member, one at the pattern's end makes fnmatch
        // match nothing.
        if (j + 1 == p.size() && p[j] == '-') return SetEnd::Never;
        if (j + 1 < p.size() && p[j] == '-' && (symbol || p[j + 1] != ']')) {
            std::size_t b = j + 1;
            char last = p[b];
            if (last == '\\') {
                if (b + 1 == p.size()) return SetEnd::Never;
                last = p[++b];
            } else if (last == '[' && b + 1 < p.size() && p[b + 1] == '.') {
                const std::optional<char> s = collating_symbol(p, b);
                if (!s) return SetEnd::Never;
                last = *s;
                b += 4;
            }
            t.ranges += a;
            t.ranges += last;
            j = b + 1;
            continue;
        }
        t.chars += a;
    }
}

bool PathGlob::Token::one(unsigned char c) const {
    if (any) return true;
    if (ranges.empty() && classes.empty() && chars.size() == 1 && !negated)
        return static_cast<unsigned char>(chars[0]) == c;
    bool in = chars.find(static_cast<char>(c)) != std::string::npos;
    for (std::size_t k = 0; !in && k + 1 < ranges.size(); k += 2)
        in = static_cast<unsigned char>(ranges[k]) <= c &&
             c <= static_cast<unsigned char>(ranges[k + 1]);
    for (std::size_t k = 0; !in && k < classes.size(); ++k)
        in = kClasses[static_cast<unsigned char>(classes[k])].test(c) != 0;
    return in != negated;
}

PathGlob::PathGlob(std::string_view p) {
    std::size_t k = 0;
    while (k < p.size()) {
        Token t;
        const char c = p[k++];
        if (c == '*') {
            // Several stars in a row match what one does.
            if (tokens_.empty() || !tokens_.back().star) {
                t.star = true;
                tokens_.push_back(std::move(t));
            }
            continue;
        }
        if (c == '?') {
            t.any = true;
            tokens_.push_back(std::move(t));
            continue;
        }
        if (c == '\\') {
            if (k == p.size()) { // a lone `\` at the end: the pattern matches nothing
                never_ = true;
                return;
            }
            t.chars = p[k++];
            tokens_.push_back(std::move(t));
            continue;
        }
        if (c == '[') {
            std::size_t j = k;
            const SetEnd e = read_set(p, j, t);
            if (e == SetEnd::Never) {
                never_ = true;
                return;
            }
            if (e == SetEnd::Closed) {
                tokens_.push_back(std::move(t));
                k = j;
                continue;
            }
            t = Token{}; // no `]`: the `[` is a plain character
        }
        t.chars = c;
        tokens_.push_back(std::move(t));
    }
}

bool PathGlob::matches(std::string_view path) const {
    if (never_) return false;
    // Greedy, going back only to the last `*` seen: each step moves on in the path or in the
    // pattern, or moves that star's start one character on, so at most length x length steps.
    const std::size_t n = tokens_.size(), none = n;
    std::size_t t = 0, s = 0, star = none, from = 0;
    while (s < path.size()) {
        if (t < n && tokens_[t].star) {
            star = t++;
            from = s;
        } else if (t < n && tokens_[t].one(static_cast<unsigned char>(path[s]))) {
            ++t;
            ++s;
        } else if (star != none) {
            t = star + 1;
            s = ++from;
        } else {
            return false;
        }
    }
    while (t < n && tokens_[t].star) ++t;
    return t == n;
}

} // namespace tobrix::check
