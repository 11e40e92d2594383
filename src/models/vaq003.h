// VAQ003 per-component defaults.
//
// s: the number of data sets, read once and never written.
// Target block (slot 448): two words per component and data set, element 2N*s + 2k + p. Every
// word with p = 0 whose magnitude equals the missing-value marker exactly takes component k's
// default from the default block (slot 438, one word per component), copied bit for bit.
// Words with p = 1 are neither read nor written.
#pragma once

#include <cstdint>

namespace tobrix::models {

void vaq003(const std::int64_t* s) noexcept;

} // namespace tobrix::models
