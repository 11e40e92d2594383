// What the case reader and the block forms share: refusals with their JSON path, and checked
// access to parsed JSON. Internal to the engine.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/safe_text.h"

#include "engine/source_location.h"

namespace tobrix::engine::input {

using json = nlohmann::json;

// Thrown inside the reader; read_case adds the source, and the location of the value at `path`
// when `where` is unknown.
struct Refusal {
    std::string path, what;
    SourceLocation where{};
};

[[noreturn]] inline void fail(const std::string& path, const std::string& what) {
    throw Refusal{path, what};
}

// A token quoted in a message: a short excerpt, so that the message stays one short line.
inline std::string in_quotes(std::string_view s) {
    return "\"" + engine::excerpt(s) + "\"";
}

inline std::string at(const std::string& path, std::size_t i) {
    return path + "[" + std::to_string(i) + "]";
}

inline std::string field(const std::string& path, std::string_view key) {
    return path + "." + std::string(key);
}

// Rejects every field of an object that is not in `known`.
template <std::size_t K>
void known_fields(const json& j, const std::string& path, const std::string_view (&known)[K]) {
    for (const auto& [key, value] : j.items())
        if (std::find(std::begin(known), std::end(known), key) == std::end(known)) {
            std::string list;
            for (std::string_view k : known) list += (list.empty() ? "" : ", ") + std::string(k);
            fail(field(path, key), "unknown field (known: " + list + ")");
        }
}

inline const json& object(const json& j, const std::string& path) {
    if (!j.is_object()) fail(path, "expected an object");
    return j;
}

inline const json& array(const json& j, const std::string& path) {
    if (!j.is_array()) fail(path, "expected an array");
    return j;
}

// An array of `length` elements, each one `one` (`many` for several), `why` said after it.
inline const json& array_of(const json& j, const std::string& path, std::int64_t length,
                            const std::string& one, const std::string& many,
                            const std::string& why = "") {
    array(j, path);
    if (static_cast<std::int64_t>(j.size()) != length)
        fail(path, "expected " + std::to_string(length) + " " + (length == 1 ? one : many) + why +
                       ", found " + std::to_string(j.size()));
    return j;
}

inline std::int64_t integer(const json& j, const std::string& path) {
    if (!j.is_number_integer() || (j.is_number_unsigned() && j.get<std::uint64_t>() > INT64_MAX))
        fail(path, "expected an integer");
    return j.get<std::int64_t>();
}

inline double number(const json& j, const std::string& path) {
    if (!j.is_number()) fail(path, "expected a number");
    return j.get<double>();
}

inline std::string text(const json& j, const std::string& path) {
    if (!j.is_string()) fail(path, "expected a string");
    return j.get<std::string>();
}

} // namespace tobrix::engine::input
