// --strict: the engine's notes of chosen kinds made errors, each one line on stderr in the form
// editors and CI systems jump to.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "engine/result.h"

namespace tobrix::run {

// "" (no --strict): none; "all": every kind; else kind names separated by commas. Throws
// engine::BadInput naming --strict for an unknown kind.
std::vector<engine::NoteKind> parse_strict(const std::string& value);

// Writes every note of those kinds, one line each; true when there was one.
bool report_strict_notes(const engine::Result& result, const std::vector<engine::NoteKind>& kinds,
                         std::ostream& err);

} // namespace tobrix::run
