// The JSON document of a run ("format": 1), described in docs/case-format.md. Everything in it is a
// field; nothing needs parsing to find a component, a coefficient or a data set.
#pragma once

#include <nlohmann/json.hpp>

#include "engine/result.h"

namespace tobrix::run {

inline constexpr int kJsonFormat = 1;

nlohmann::ordered_json to_json(const engine::Result& result);

// A value as the document writes it: null for the marker; "nan", "inf", "-inf" for what JSON has
// no number for (the case reader reads all of these back).
nlohmann::ordered_json value_json(const engine::Value& v);

} // namespace tobrix::run
