// Tables to a case file in the named forms. A table is one of:
// - components: the header `id,charge`, one component a row;
// - long form: the header names `block`, `side1`, `side2`, `data_set`, `value` and optionally
//   `side3` (triples) and `source`, in any order; one value a row. `side2` is empty for a
//   per-component value, `data_set` for a value of every data set;
// - a matrix: the top-left cell names the block (optionally followed by `data set N`), the rest
//   of the header row and the first column name the sides; each non-empty cell is the value of
//   the pair (row, column).
// A side is a component ID or an electrolyte `NA+ CL-`; a block is named as the reports name it
// (`GMELCN`, `NRTL(3)`, `GM18_PAIR_188 coefficient 2`, `VAQ003_TARGET word 1`). A value is a
// number, `missing`, `default`, `nan`, `inf` or `-inf`; an empty cell gives nothing. A `source`
// is kept in the case with its entry. Everything is checked against the catalogue and the
// components here, so that an error names the table's FILE:LINE:COL; the case reader then reads
// the result as any case.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/source_location.h"
#include "run/table/csv_table.h"

namespace tobrix::run {

struct ImportOptions {
    const nlohmann::ordered_json* base =
        nullptr;                           // a case whose settings and blocks the tables add to
    std::vector<std::string> routines;     // overrides the base's
    std::optional<std::int64_t> data_sets; // else the base's, else the highest in the tables
    std::optional<std::string> title;
};

struct ImportedCase {
    nlohmann::ordered_json json;
    // Where each block entry, or per-component value, came from: "GMELCN[3]", "VAQ003_DEFAULTS.H2O"
    // (as in the JSON path after $.blocks.), to name the table cell of a refusal.
    std::map<std::string, std::pair<std::string, engine::SourceLocation>> origins;
};

// Throws engine::BadInput naming a table's file, line and column, or the option.
ImportedCase import_tables(const std::vector<CsvTable>& tables, const ImportOptions& options);

} // namespace tobrix::run
