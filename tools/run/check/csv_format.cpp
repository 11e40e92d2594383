// CSV (RFC 4180, CRLF line ends): one row per issued warning, or with --rows pairs one row per
// pair. A case that could not be checked gets one row with its outcome and error.
#include "run/check/check_format.h"
#include "run/check/csv_field.h"
#include "run/number_text.h"

namespace tobrix::check {

namespace {

// The order here is the order in which part() pushes its fields, 14 in all. A new column has to go
// into both branches of part() as well, and part() reaches the block by its position, f[4].
const char* const kWarningColumns[] = {
    "case",        "outcome",     "routine",      "number", "block",      "data_set", "sides",
    "coefficient", "given_first", "given_second", "kept",   "provenance", "allowed",  "message"};
// The same order as a pair row in part(): three leading fields, the eight of pair_fields(), and an
// empty message, 12 in all.
const char* const kPairColumns[] = {"case",         "outcome", "routine",     "block",
                                    "data_set",     "sides",   "coefficient", "given_first",
                                    "given_second", "kept",    "provenance",  "message"};

std::string row(const std::vector<std::string>& fields) {
    std::string s;
    // Every field passes through csv_field() here, so callers hand over raw text and must not
    // quote it themselves.
    for (std::size_t k = 0; k < fields.size(); ++k) s += (k ? "," : "") + csv_field(fields[k]);
    return s + "\r\n";
}

// A value that is absent becomes an empty field, which keeps it apart from a real 0.
std::string optional_text(const std::optional<std::int64_t>& v) {
    return v ? std::to_string(*v) : std::string();
}
std::string optional_text(const std::optional<int>& v) {
    return v ? std::to_string(*v) : std::string();
}

// Joins with bare newlines and none at the end; csv_field() then quotes the field, so a message of
// several lines stays within one CSV row.
std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (std::size_t k = 0; k < lines.size(); ++k) s += (k ? "\n" : "") + lines[k];
    return s;
}

// The columns a pair fills: block, data set, sides, coefficient, given values, kept, provenance.
std::vector<std::string> pair_fields(const engine::Pair& p) {
    return {p.first.block,
            optional_text(p.first.data_set),
            engine::sides_label(p.first.sides),
            optional_text(p.first.coefficient),
            run::number_text(p.given[0]),
            run::number_text(p.given[1]),
            run::number_text(p.kept),
            std::string(engine::provenance_name(p.provenance))};
}

// Both kinds of row share the leading case and outcome columns; options_.pair_rows picks the
// layout, and head(), part() and failed_part() must agree on it.
class CsvFormat : public CheckFormat {
  public:
    using CheckFormat::CheckFormat;

    std::string part(const CaseReport& r, const engine::Result& result) const override {
        std::string s;
        for (const engine::RoutineResult& rr : result.routines) {
            if (options_.pair_rows) {
                for (const engine::Pair& p : rr.pairs) {
                    std::vector<std::string> f = {r.path, outcome_name(r.outcome), rr.name};
                    for (std::string& x : pair_fields(p)) f.push_back(std::move(x));
                    // A pair has no message; the empty field keeps the row as wide as the header.
                    f.emplace_back();
                    s += row(f);
                }
                continue;
            }
            for (const engine::Warning& w : rr.warnings) {
                // Warnings that were not issued leave no row, so a case without issued ones adds
                // nothing to the output.
                if (!w.issued) continue;
                std::vector<std::string> f = {r.path, outcome_name(r.outcome), rr.name,
                                              std::to_string(w.number)};
                if (w.pair) {
                    for (std::string& x : pair_fields(rr.pairs[*w.pair])) f.push_back(std::move(x));
                    f[4] = w.block; // NRTL(3) rather than the record's block name
                } else {
                    // Without a pair there is one value to show: it goes under given_first, and
                    // coefficient, given_second, kept and provenance stay empty. That makes the
                    // same eight fields as pair_fields().
                    f.insert(f.end(),
                             {w.block, optional_text(w.data_set), engine::sides_label(w.sides), "",
                              run::number_text(w.value), "", "", ""});
                }
                f.push_back(options_.allow->allows(w, r.path) ? "yes" : "no");
                f.push_back(joined(w.lines));
                s += row(f);
            }
        }
        return s;
    }

    std::string failed_part(const CaseReport& r) const override {
        const std::size_t columns =
            options_.pair_rows ? std::size(kPairColumns) : std::size(kWarningColumns);
        // Starts with every column empty and fills only the first two and the last, which are
        // case, outcome and message in both layouts.
        std::vector<std::string> f(columns);
        f[0] = r.path;
        f[1] = outcome_name(r.outcome);
        f.back() = r.error;
        return row(f);
    }

    std::string head(const Totals&) const override {
        if (options_.pair_rows) return row({std::begin(kPairColumns), std::end(kPairColumns)});
        return row({std::begin(kWarningColumns), std::end(kWarningColumns)});
    }
};

} // namespace

std::unique_ptr<CheckFormat> make_csv_format(const FormatOptions& options) {
    return std::make_unique<CsvFormat>(options);
}

} // namespace tobrix::check
