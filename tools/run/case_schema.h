// The JSON Schema (draft 2020-12) of case files, generated from the engine's catalogue of fields,
// routines, blocks and shapes, so that it cannot drift from what the reader takes. An editor uses
// it to complete and check a case as it is typed; the reader remains the judge: the schema
// accepts every case the reader accepts and refuses a part of what it refuses (it does not know
// the case's component IDs, so it cannot tell a pair of unknown components).
#pragma once

#include <nlohmann/json.hpp>

namespace tobrix::run {

nlohmann::ordered_json case_schema();

} // namespace tobrix::run
