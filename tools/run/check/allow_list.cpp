#include "run/check/allow_list.h"

#include <charconv>
#include <sstream>

#include "engine/catalogue.h"
#include "engine/errors.h"
#include "run/case_file.h"

namespace tobrix::check {

namespace {

// Blanks collapsed to one, none at the ends: "H2O  /  (NA+   CL-)" reads as "H2O / (NA+ CL-)".
std::string normalised(std::string_view text) {
    std::string s;
    std::istringstream words{std::string(text)};
    for (std::string w; words >> w;) s += (s.empty() ? "" : " ") + w;
    return s;
}

} // namespace

AllowList AllowList::read(const std::string& path) {
    std::string text;
    try {
        text = run::read_case_file(path);
    } catch (const engine::BadInput& e) {
        throw engine::BadInput(path, "",
                               "cannot read the allow file: " +
                                   e.problem().substr(e.problem().find(": ") + 2));
    }
    return parse(text, path);
}

AllowList AllowList::parse(std::string_view text, const std::string& source) {
    AllowList list;
    list.source_ = source;
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        line = line.substr(0, line.find('#'));
        std::istringstream in{std::string(line)};
        std::string routine, message;
        if (!(in >> routine)) continue;
        const std::string where = "line " + std::to_string(number);
        const engine::RoutineInfo* r = engine::find_routine(routine);
        if (!r) throw engine::BadInput(source, where, "unknown routine \"" + routine + "\"");
        std::int64_t n = 0;
        in >> message;
        const auto [p, ec] = std::from_chars(message.data(), message.data() + message.size(), n);
        if (message.empty() || ec != std::errc{} || p != message.data() + message.size() || n < 1 ||
            n > 8)
            throw engine::BadInput(source, where,
                                   message.empty()
                                       ? "a message number 1 to 8 must follow the routine"
                                       : "\"" + message + "\" is not a message number 1 to 8");
        std::string rest;
        std::getline(in, rest);
        std::string pair = normalised(rest);
        if (pair.empty())
            throw engine::BadInput(source, where,
                                   "a pair (such as H2O / (NA+ CL-)) or * must follow the number");
        if (pair == "*") pair.clear();
        list.entries_.push_back({number, std::string(r->name), n, std::move(pair)});
    }
    return list;
}

std::size_t AllowList::allowing_line(const engine::Warning& w) const {
    std::string pair;
    for (const Entry& e : entries_) {
        if (e.routine != w.routine || e.number != w.number) continue;
        if (e.pair.empty()) return e.line;
        if (pair.empty()) pair = engine::sides_label(w.sides);
        if (e.pair == pair) return e.line;
    }
    return 0;
}

std::vector<std::size_t> AllowList::lines() const {
    std::vector<std::size_t> out;
    for (const Entry& e : entries_) out.push_back(e.line);
    return out;
}

} // namespace tobrix::check
