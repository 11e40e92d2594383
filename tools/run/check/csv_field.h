// One CSV field, quoted as RFC 4180 asks.
#pragma once

#include <string>
#include <string_view>

namespace tobrix::check {

// The field as it goes between commas: quoted when it holds a comma, a double quote, CR or LF
// (or starts or ends with a blank, which some readers trim), with each double quote doubled.
std::string csv_field(std::string_view text);

} // namespace tobrix::check
