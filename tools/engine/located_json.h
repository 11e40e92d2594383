// The engine's one JSON reader: a parsed document that knows the line and column of every value
// in it. nlohmann-json gives no positions for values, so the document is built from its SAX
// events over an input that tells how far the lexer has read. Internal to the engine.
//
// The reader also refuses what the JSON library would take silently: a field given twice in one
// object (it would keep the last), a number too small to be anything but 0 in a double (1e-400),
// and bytes after the document (the library stops at a NUL byte). Memory is linear in the text;
// time is linear, and n log n to index the locations.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/source_location.h"

namespace tobrix::engine::input {

class LocatedJson {
  public:
    // Throws Refusal (json_input.h) with the location of the fault, for malformed JSON and for
    // what the JSON library would take silently (see above).
    explicit LocatedJson(std::string_view text);
    LocatedJson(const LocatedJson&) = delete; // the index holds the values' addresses
    LocatedJson& operator=(const LocatedJson&) = delete;

    const nlohmann::json& root() const { return root_; }

    // Where `node`, a value of this document, begins; unknown for any other value.
    SourceLocation where(const nlohmann::json& node) const;

    // Where the value at the JSON path `path` ("$.blocks.GMELCN[0].pair") begins; for a path
    // that names no value (a field that is missing) the innermost value on the way that exists.
    SourceLocation where_path(std::string_view path) const;

  private:
    struct ArrayItems {
        const nlohmann::json* first;
        std::size_t count, index; // the items' locations at items_[index ...]
    };
    friend class DocumentBuilder;
    nlohmann::json root_;
    std::vector<std::pair<const nlohmann::json*, SourceLocation>> members_; // root and fields
    std::vector<ArrayItems> arrays_;
    std::vector<SourceLocation> items_;
    mutable const ArrayItems* last_array_ = nullptr; // the readers walk arrays in order
};

} // namespace tobrix::engine::input
