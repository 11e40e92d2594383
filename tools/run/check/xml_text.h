// Text and attribute values for an XML document.
#pragma once

#include <string>
#include <string_view>

namespace tobrix::check {

// `text` escaped for character data or a double-quoted attribute value. Characters XML 1.0
// cannot hold at all (control characters other than tab, LF and CR, and bytes that are not valid
// UTF-8) become U+FFFD, so the document always parses.
std::string xml_text(std::string_view text);

} // namespace tobrix::check
