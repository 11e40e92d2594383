// The HTML page of a run: one self-contained file (inline style and a few lines of script, nothing
// loaded from anywhere) that shows each routine's pair blocks as matrices coloured by where each
// value came from, its warnings linked to their cells, and its per-component values. It only lays
// out what the engine's result holds.
//
// The page's markup is stable for tools that read it: a value cell is a `td` with the class
// "v", a provenance class "p-NAME" (the JSON provenance name) and the class "warned" when a
// warning is about it; its text is the value as the text report writes it, its title the pair's
// or the change's details. A pair's cells have `data-pair` (index into the routine's pairs) and
// `data-dir` (0 the direction examined first, 1 the other); the first direction's cell has the id
// "rR-pK" (routine R, pair K), the other's "rR-pK-1", a changed word's "rR-cK" (change K; for a
// word outside the blocks, the `td` of its value after). The page opens on a section of the class
// "changes": a `tr` for each cell that changed (class "changed"), drew a warning or has a note
// (class "flagged"), with `data-cell` naming the cell its link leads to. A pair's cell has
// `data-typed` "typed" when the case typed that direction, "conflict" (both cells) when it typed
// both with different values. A warning is an `li` with the
// class "warning" and the id "rR-wK", linked to its cell by an `a` of class "to-cell".
#pragma once

#include <string>
#include <vector>

#include "engine/result.h"

namespace tobrix::run {

// The page of one run.
std::string html_page(const engine::Result& result);

// The same run as a fragment to place inside another page (a notebook's output): the page's body
// in a `div` of the class "tobrix-result", with the page's style confined to it and no script.
// Its ids start with a prefix of its own ("x1f2e3d4c-r0-p3"), so that links stay inside it.
std::string html_fragment(const engine::Result& result);

// One line of an index page: a page written for one case, and how its case went.
struct IndexEntry {
    std::string href;   // the case's page, relative to the index; empty when it has none
    std::string name;   // how the case is named: its file
    std::string status; // "passed", "failed", "refused: ...", ...
    bool ok = true;     // the status is a good one
    std::string warnings, values_changed; // counts; empty for a case that did not run
};

// An index of pages, one line per case.
std::string html_index(const std::string& title, const std::vector<IndexEntry>& entries);

} // namespace tobrix::run
