// Reads back what a printed warning names: the components of its pair and its data set. The
// warnings carry no other record of them; every template prints each ID as eight characters at a
// fixed column, so the IDs are read by position, never by searching the text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/element.h"

namespace tobrix::engine {

// The pair that template `template_number` (1 to 14) names in `lines` (the three printed lines,
// untrimmed), first direction first; empty when the lines are too short.
std::vector<Side> warning_sides(int template_number, const std::vector<std::string>& lines);

// The data-set number printed after "DATA SET ", where the template has one and it is not "***".
std::optional<std::int64_t> warning_data_set(const std::vector<std::string>& lines);

} // namespace tobrix::engine
