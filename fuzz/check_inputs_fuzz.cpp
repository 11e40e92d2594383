// What a user hands the check mode besides case files: an allow file and case paths. The bytes
// before the first NUL are an allow file, the lines after it case paths (as a directory search or
// `-` would list them). Every input must end in a refusal of one escaped line, or an allow list
// that answers for every path; every path must get a page name that is one plain file name of its
// own; every path must print safely in the text, CSV and JSON forms; and the first line, as a path
// glob, must match the paths as fnmatch(3) does.
#include <fnmatch.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/errors.h"
#include "engine/safe_text.h"
#include "run/check/allow_list.h"
#include "run/check/csv_field.h"
#include "run/check/html_pages.h"
#include "run/check/path_glob.h"

namespace engine = tobrix::engine;
namespace check = tobrix::check;

namespace {

[[noreturn]] void fail(const std::string& what, std::string_view input) {
    std::fprintf(stderr, "check_inputs_fuzz: %s: %s\n", what.c_str(),
                 engine::escape_controls(input.substr(0, 200)).c_str());
    std::abort();
}

// Nothing a terminal acts on: printable ASCII and valid UTF-8 without C1 or bidi controls (which
// the escaper writes as \uNNNN, so their raw bytes never appear).
void expect_safe(const std::string& text, std::string_view input) {
    if (engine::valid_utf8(text) != text) fail("invalid UTF-8 left", input);
    for (std::size_t k = 0; k < text.size(); ++k) {
        const auto b = static_cast<unsigned char>(text[k]);
        if (b < 0x20 || b == 0x7F) fail("a raw control left", input);
        if (b == 0xC2 && k + 1 < text.size() && static_cast<unsigned char>(text[k + 1]) < 0xA0)
            fail("a raw C1 control left", input);
        if (b == 0xE2 && text.compare(k, 2, "\xE2\x80") == 0 && k + 2 < text.size()) {
            const auto c = static_cast<unsigned char>(text[k + 2]);
            if (c >= 0xA8 && c <= 0xAE) fail("a raw bidi control left", input);
        }
        if (b == 0xE2 && text.compare(k, 2, "\xE2\x81") == 0 && k + 2 < text.size()) {
            const auto c = static_cast<unsigned char>(text[k + 2]);
            if (c >= 0xA6 && c <= 0xA9) fail("a raw bidi isolate left", input);
        }
    }
    if (engine::escape_controls(text) != text) fail("escaping twice changes the text", input);
}

engine::Warning warning(const char* routine, std::int64_t number, std::vector<engine::Side> s) {
    engine::Warning w{};
    w.routine = routine;
    w.number = number;
    w.sides = std::move(s);
    w.issued = true;
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string_view allow_text = input.substr(0, nul);
    std::vector<std::string> paths;
    if (nul != std::string_view::npos) {
        std::string_view rest = input.substr(nul + 1);
        while (!rest.empty() && paths.size() < 64) {
            const std::size_t end = rest.find('\n');
            if (end != 0) paths.emplace_back(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        }
    }

    try {
        const check::AllowList list = check::AllowList::parse(allow_text, "fuzz.allow");
        const std::vector<engine::Warning> warnings = {
            warning("TOBRIX_GM081", 4, {{"H2O"}, {"NA+", "CL-"}}),
            warning("TOBRIX_GM051E", 8, {{"MEA+"}, {"HCO3-"}}),
            warning("TOBRIX_VAQ003", 1, {}),
        };
        std::vector<std::pair<std::string, std::vector<std::string>>> components;
        for (const std::string& p : paths) {
            for (const engine::Warning& w : warnings) {
                const std::size_t line = list.allowing_line(w, p);
                const auto lines = list.lines();
                if (line != 0 && std::find(lines.begin(), lines.end(), line) == lines.end())
                    fail("allowed by a line that is not an entry", input);
            }
            components.push_back({p, {"H2O", "NA+", "CL-", "MEA+", "HCO3-"}});
        }
        for (const std::string& line : list.unknown_components(components))
            if (line.find('\n') != std::string::npos) fail("a message of two lines", input);
    } catch (const engine::BadInput& e) {
        const std::string what = e.what();
        if (what.size() > 4096) fail("a refusal too long for one line", input);
        expect_safe(what, input);
    }

    // The allow file's first line as a path glob matches as fnmatch(3) matches it, where fnmatch's
    // answer does not hang on the order it reads a malformed set in ("[:", "[=", "[.").
    const std::string glob(allow_text.substr(0, std::min(allow_text.find('\n'), std::size_t{64})));
    if (glob.find('\0') == std::string::npos && glob.find("[:") == std::string::npos &&
        glob.find("[=") == std::string::npos && glob.find("[.") == std::string::npos) {
        const check::PathGlob matcher(glob);
        for (const std::string& p : paths)
            if (p.find('\0') == std::string::npos &&
                matcher.matches(p) != (fnmatch(glob.c_str(), p.c_str(), 0) == 0))
                fail("a glob that matches otherwise than fnmatch: " + glob + " on " + p, input);
    }

    std::vector<check::CasePath> cases;
    for (const std::string& p : paths) cases.push_back({p, ""});
    const std::vector<std::string> names = check::page_names(cases);
    if (names.size() != cases.size()) fail("a page name missing", input);
    std::set<std::string> seen{"index.html"};
    for (const std::string& n : names) {
        if (n.size() > 255 || n.size() < 6 || !n.ends_with(".html"))
            fail("not a page file name: " + n, input);
        for (char ch : n)
            if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                  (ch >= '0' && ch <= '9') || ch == '.' || ch == '-' || ch == '_'))
                fail("a page name with " + std::string(1, ch), input);
        if (!seen.insert(n).second) fail("two pages named " + n, input);
    }

    for (const std::string& p : paths) {
        expect_safe(engine::escape_controls(p), input);
        if (engine::valid_utf8(engine::valid_utf8(p)) != engine::valid_utf8(p))
            fail("valid_utf8 is not stable", input);
        const std::string field = check::csv_field(p);
        const std::string_view cell =
            field.starts_with('"') ? std::string_view(field).substr(1) : std::string_view(field);
        if (!cell.empty() && std::string_view("=+@\t\r").find(cell.front()) != std::string::npos)
            fail("a CSV cell a spreadsheet would take for a formula: " + field, input);
        if (field.starts_with('"') != (field.size() > 1 && field.ends_with('"')))
            fail("a CSV field quoted at one end", input);
    }
    return 0;
}
