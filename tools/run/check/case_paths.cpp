#include "run/check/case_paths.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace tobrix::check {

namespace {

namespace fs = std::filesystem;

std::string normal(const fs::path& p) {
    std::string s = p.lexically_normal().string();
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
            std::error_code ec2;
            if (e.is_directory(ec2) && !e.is_symlink(ec2))
                search(e.path());
            else if (e.path().extension() == ".json" && !e.is_directory(ec2))
                found_.emplace(normal(e.path()), "");
        }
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
        for (std::string line; std::getline(list, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) c.add(line);
        }
    }
    return c.sorted();
}

} // namespace tobrix::check
