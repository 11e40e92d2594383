// The final blocks of a run as CSV tables, in the forms tobrix-run import reads: the components
// (id,charge), every block in long form (block,side1,side2[,side3],data_set,value,source; the
// source a pair's kept value came with), and with matrices, each block of single-valued pairs as a
// matrix a file (one per data set where the data sets differ). Elements at the block's "not given"
// value are left out, as in the named forms; a value the same in every data set is one row with
// data_set empty. Every cell goes through the check mode's CSV field, so nothing in it reaches a
// spreadsheet as a formula.
#pragma once

#include <string>
#include <vector>

#include "engine/result.h"

namespace tobrix::run {

struct CsvFile {
    std::string name; // "components.csv", "blocks.csv", "GMELCM.csv"
    std::string text;
};

std::vector<CsvFile> export_tables(const engine::Result& result, bool matrices);

} // namespace tobrix::run
