// The named forms of the parameter blocks: how a case gives a block in the user's terms, and how
// a result writes the final blocks back in the same terms. One module for both directions, driven
// by the block table in blocks.cpp, so that a result's blocks read back as a case lay out the
// same store.
//
// By shape (see docs/case-format.md for every block):
// - per component: {"H2O": v, ...}; with data sets also [{...}, {...}], one object per data set
//   (an object alone sets every data set);
// - pairs of components, five-coefficient pairs, NRTL records, packed electrolyte pairs, triples:
//   a list of entries {"pair": [a, b], "value": v} or {"triple": [x, y, z], "value": v}, with
//   "values": [v1, v2, ...] for one per data set; GMELCM-shaped blocks and NRTL(3) also take one
//   N x N matrix per data set;
// - where an element holds several words, v is a record: an array of all its words, or an object
//   naming some of them ("1" to "5" for coefficients, "1" to "3" for words, "NRTL(1)" to
//   "NRTL(8)" for NRTL fields).
// A value is a number, null or "missing" (the marker), "default" (the block's starting value),
// "nan", "inf" or "-inf".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/blocks.h"
#include "engine/case_model.h"

namespace tobrix::engine::input {
class LocatedJson;
}

namespace tobrix::engine {

// The key of word w (from 0) of a record in an object: "NRTL(3)" for a field, "2" for a
// coefficient or a word.
std::string record_key(const BlockInfo& b, std::int64_t w);

// The slot a block's named form goes under `key` ("GMELCN", "NRTL(3)", "GM18_PAIR_188").
std::optional<std::int64_t> named_block_slot(std::string_view key);

// Whether the named form under `key` takes one N x N matrix per data set (GMELCM-shaped blocks
// and NRTL(3)).
bool takes_matrices(std::string_view key);

// Where the words a block reader sets were typed: `doc` is the document `j` lies in (nullptr: the
// locations are not wanted), `words` is sized like the block.
struct TypedSink {
    const input::LocatedJson* doc = nullptr;
    TypedWords* words = nullptr;
};

// Reads the named form `j` (at JSON path `path`) of the block under `key` into `words`, which
// hold the block's starting values, and files which words it typed in `typed`. Throws the
// reader's refusal (see json_input.h).
void read_named_block(std::string_view key, const nlohmann::json& j, const std::string& path,
                      const Counts& counts, const Names& names, const std::vector<double>& charges,
                      double marker, std::vector<double>& words, TypedSink typed = {});

// Reads the slot form `j` of block `b`: every word in store order.
void read_flat_block(const BlockInfo& b, const nlohmann::json& j, const std::string& path,
                     double marker, std::vector<double>& words, TypedSink typed = {});

// The named form of a block's words, to go under its name. Entries whose words all hold the
// block's starting values are left out.
nlohmann::ordered_json write_named_block(const BlockInfo& b, std::span<const double> words,
                                         const Counts& counts, const Names& names, double marker);

} // namespace tobrix::engine
