// How the reports write numbers: the engine's one way (engine/number_text.h).
#pragma once

#include "engine/number_text.h"

namespace tobrix::run {

using engine::number_text;

} // namespace tobrix::run
