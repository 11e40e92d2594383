// One CSV field, quoted as RFC 4180 asks and safe to open in a spreadsheet.
#pragma once

#include <string>
#include <string_view>

namespace tobrix::check {

// The field as it goes between commas: controls escaped as in every format (newlines kept, for a
// message's lines); a field that a spreadsheet would take for a formula (it starts with '=',
// '+', '-', '@', tab or CR and is not a number) led by a single quote, as OWASP recommends;
// quoted when it holds a comma, a double quote, CR or LF (or starts or ends with a blank, which
// some readers trim), with each double quote doubled.
std::string csv_field(std::string_view text);

} // namespace tobrix::check
