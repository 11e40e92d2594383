#include "run/check/case_paths.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace tobrix::check {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLongestPath = 4096;                   // PATH_MAX
constexpr std::size_t kLongestList = std::size_t{256} << 20; // bytes of the list on standard input

std::string normal(const fs::path& p) {
    std::string s = p.lexically_normal().string();
    // "examples/" and "examples" become one key; the size test leaves "/" alone.
    if (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

class Collector {
  public:
    void add(const std::string& arg) {
        std::error_code ec;
        if (fs::is_directory(arg, ec))
            search(arg);
        else
            found_.emplace(normal(arg), "");
    }
    // A line of the list that names no file: reported as unreadable under `name`.
    void refuse(const std::string& name, const std::string& error) { found_[name] = error; }
    std::vector<CasePath> sorted() const {
        std::vector<CasePath> out;
        for (const auto& [path, error] : found_) out.push_back({path, error});
        return out;
    }

  private:
    // Symbolic links to directories are not followed, so that a loop cannot make this endless.
    void search(const fs::path& dir) {
        std::error_code ec;
        fs::directory_iterator it(dir, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const fs::directory_entry& e = *it;
            // A separate code, so that failing to query one entry does not end the loop, which
            // stops on `ec`.
            std::error_code ec2;
            if (e.is_directory(ec2) && !e.is_symlink(ec2))
                search(e.path());
            else if (e.path().extension() == ".json" && !e.is_directory(ec2))
                found_.emplace(normal(e.path()), "");
        }
        // Files found before the failure stay in the map; the directory is added beside them with
        // its error.
        if (ec) found_[normal(dir)] = normal(dir) + ": cannot read the directory: " + ec.message();
    }
    std::map<std::string, std::string> found_; // sorted by path
};

} // namespace

std::vector<CasePath> collect_case_paths(const std::vector<std::string>& args, std::istream& list) {
    Collector c;
    for (const std::string& arg : args) {
        if (arg != "-") {
            c.add(arg);
            continue;
        }
        // Bounded, so that a stream without newlines (/dev/zero) ends in a refusal instead of
        // filling the memory: a path is at most kLongestPath bytes, the list kLongestList.
        std::size_t number = 0, total = 0;
        std::string line;
        bool too_long = false;
        const auto take = [&] {
            ++number;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::string where = "standard input:" + std::to_string(number);
            if (too_long)
                c.refuse(where, where + ": longer than " + std::to_string(kLongestPath) +
                                    " bytes, the longest path");
            else if (line.find('\0') != std::string::npos)
                c.refuse(where, where + ": a path holds no NUL byte");
            else if (!line.empty())
                c.add(line);
            line.clear();
            too_long = false;
        };
        for (int ch; (ch = list.get()) != std::char_traits<char>::eof();) {
            if (++total > kLongestList) {
                c.refuse("standard input", "standard input: a list of paths longer than " +
                                               std::to_string(kLongestList >> 20) + " MiB");
                line.clear();
                too_long = false;
                break;
            }
            if (ch == '\n')
                take();
            else if (line.size() < kLongestPath)
                line += static_cast<char>(ch);
            else
                too_long = true;
        }
        if (!line.empty() || too_long) take();
    }
    return c.sorted();
}

} // namespace tobrix::check
