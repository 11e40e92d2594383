// Python values to the JSON a case file holds, and the engine's JSON document back to Python.
// Nothing here knows what a case means: the engine's case reader checks everything.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>
#include <pybind11/pybind11.h>

namespace tobrix::python {

// A case given as Python values (dicts, lists, tuples, numbers, strings, None, NumPy arrays and
// scalars) as the JSON the case reader takes. A non-finite float becomes "nan", "inf" or "-inf",
// as in a case file. Throws engine::BadInput naming `source` and the JSON path of a value that has
// no JSON form, that contains itself, that is nested deeper than any case goes, or that adds up to
// more values than `max_values`.
// The most values a case given as Python values may hold: more than the largest block a case of
// the store's size can give word by word (GM18's triples at N = 297, 26 million), few enough that
// converting them takes seconds and some 1.5 GB, whatever the objects share.
inline constexpr std::size_t kMaxCaseValues = std::size_t{1} << 25;

nlohmann::ordered_json to_case_json(pybind11::handle value, const std::string& source,
                                    const std::string& path = "$",
                                    std::size_t max_values = kMaxCaseValues);

// A dict key as JSON key text: a str, or an int (slots and switch words are numbers).
std::string key_text(pybind11::handle key, const std::string& source, const std::string& path);

// The name of a value's type ("set"), and a short text of the value for a message.
std::string type_name(pybind11::handle value);
std::string excerpt(pybind11::handle value);

// Empties `j` from its leaves up, allocating nothing. nlohmann's destructor moves a container's
// items onto a stack it allocates, so a document destroyed under memory pressure would throw from
// a destructor and end the process; an empty container needs no stack.
void release(nlohmann::ordered_json& j) noexcept;

// Whether a field of the engine's document holds parameter values ("value", "before", ...).
bool is_parameter_field(std::string_view key);

// Part of the engine's JSON document as Python values. The values of parameter words ("value",
// "before", "after", "kept", "given", "final", a note's "values", a coverage's "not_given_value")
// become floats, None for the marker; JSON shows
// non-finite values as strings.
// Objects become `record_type(dict)` (tobrix.Record).
pybind11::object from_result_json(const nlohmann::ordered_json& j, pybind11::handle record_type,
                                  bool parameter_value = false);

} // namespace tobrix::python
