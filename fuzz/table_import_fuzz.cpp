// `tobrix-run import` on arbitrary bytes: up to four CSV tables (the bytes between NULs), each
// through the strict CSV reader and, when all of them read, through the import and the case
// reader, as the command runs them. Every input must end in a refusal of one line without raw
// control characters, naming a table and a place inside its text (or the tables together, or an
// option), or in a case that the case reader reads or refuses in one such line; every field the
// CSV reader keeps must start inside its table's text, be UTF-8 and stay within the reader's
// limits, and every entry the import makes must come from a place in a table.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/case_model.h"
#include "engine/catalogue.h"
#include "engine/errors.h"
#include "engine/safe_text.h"
#include "fuzz/text_place.h"
#include "run/table/case_import.h"
#include "run/table/csv_table.h"

namespace engine = tobrix::engine;
namespace run = tobrix::run;

namespace {

using tobrix::fuzz::inside;

// Smaller than the emulator's store, so that the fuzzer spends its time on the tables.
constexpr std::int64_t kStoreLimit = std::int64_t{1} << 20;
constexpr std::size_t kMostTables = 4;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "table_import_fuzz: %s\n", engine::escape_controls(what).c_str());
    std::abort();
}

void expect_one_line(const engine::BadInput& e) {
    const std::string line = e.what();
    if (e.problem().empty()) fail("a refusal that says nothing: " + line);
    for (const char ch : line)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f)
            fail("a control character in a refusal: " + line);
}

// Every routine, so that every block a table names is one that some routine reads.
std::vector<std::string> all_routines() {
    std::vector<std::string> names;
    for (const engine::RoutineInfo& r : engine::routine_catalogue())
        names.emplace_back(engine::short_name(r.name));
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> texts;
    while (texts.size() < kMostTables) {
        const std::size_t nul = rest.find('\0');
        texts.push_back(rest.substr(0, nul));
        if (nul == std::string_view::npos) break;
        rest = rest.substr(nul + 1);
    }
    std::vector<run::CsvTable> tables;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const std::string name = "t" + std::to_string(k + 1) + ".csv";
        try {
            tables.push_back(run::parse_csv(texts[k], name));
        } catch (const engine::BadInput& e) {
            expect_one_line(e);
            if (e.source() != name || !e.where().known() || !inside(texts[k], e.where()))
                fail("a table refused without its place: " + std::string(e.what()));
            return 0;
        }
        for (const run::CsvRow& row : tables.back().rows) {
            if (row.fields.empty() || row.fields.size() > run::kMaxRowFields)
                fail("a row of no fields or too many");
            for (const run::CsvField& f : row.fields)
                if (!inside(texts[k], f.at) || f.text.size() > run::kMaxFieldBytes ||
                    f.text.size() > texts[k].size() || engine::valid_utf8(f.text) != f.text)
                    fail("a field outside its table, larger than it or not UTF-8");
        }
    }

    static const std::vector<std::string> routines = all_routines();
    run::ImportOptions options;
    options.routines = routines;
    run::ImportedCase made;
    try {
        made = run::import_tables(tables, options);
    } catch (const engine::BadInput& e) {
        expect_one_line(e);
        // About the tables together (no components at all), or an option.
        if (e.source() == "import" || e.source().rfind("--", 0) == 0) return 0;
        for (std::size_t k = 0; k < tables.size(); ++k)
            if (e.source() == tables[k].source) {
                if (!e.where().known() || !inside(texts[k], e.where()))
                    fail("an import refused without its place: " + std::string(e.what()));
                return 0;
            }
        fail("an import refused naming no table: " + std::string(e.what()));
    }
    for (const auto& [entry, origin] : made.origins) {
        bool found = false;
        for (std::size_t k = 0; k < tables.size() && !found; ++k)
            found = origin.first == tables[k].source && inside(texts[k], origin.second);
        if (!found) fail("an entry from no place of a table: " + entry);
    }
    try {
        engine::read_case(made.json.dump(2) + "\n", "made.json", {kStoreLimit});
    } catch (const engine::BadInput& e) {
        expect_one_line(e);
    }
    return 0;
}
