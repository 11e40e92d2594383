// The first section of the HTML page: every cell a run changed, warned about or noted, one row a
// cell, each linked to the cell it names, with a filter (changed, warned or noted, all) made of
// radio buttons and the style sheet alone, so that it works without the script and in a fragment.
//
// The rows come from the result alone; which cell shows which word the routine sections say as
// they draw them (DrawnCells), so that every link reaches a cell that exists.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/result.h"

namespace tobrix::run {

// The ids of a page's parts. `rid` is a routine section's id ("r0", or with a fragment's prefix
// "x1f2e3d4c-r0"); its cells' ids start with it.
std::string pair_cell_id(const std::string& rid, std::size_t pair, std::size_t direction);
std::string change_cell_id(const std::string& rid, std::size_t change);
std::string warning_id(const std::string& rid, std::size_t warning);

// A cell a routine's section drew: its id, and the pair direction or the change it shows.
struct DrawnCell {
    std::string id;
    std::optional<std::size_t> pair;   // index into the routine's pairs
    std::size_t direction = 0;         // 0 the direction examined first, 1 the other
    bool whole_pair = false;           // the one cell of a pair shows both directions
    std::optional<std::size_t> change; // the change it shows, when it shows no pair
};

// Every cell of one routine's section, by what it shows.
struct DrawnCells {
    std::string rid;
    std::map<std::pair<std::int64_t, std::int64_t>, DrawnCell> words; // (slot, element) -> cell
    std::map<std::size_t, DrawnCell> other;                           // change -> row of its word
};

// The section, for a result whose routine sections drew `drawn` (one a routine, in order).
std::string changes_section(const engine::Result& result, const std::vector<DrawnCells>& drawn);

} // namespace tobrix::run
