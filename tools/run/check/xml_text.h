// Text and attribute values for an XML document.
#pragma once

#include <string>
#include <string_view>

namespace tobrix::check {

// `text` escaped for character data. Characters XML 1.0 cannot hold at all (control characters
// other than tab, LF and CR, and bytes that are not valid UTF-8) become U+FFFD, so the document
// always parses.
std::string xml_text(std::string_view text);
// The same for a double-quoted attribute value, where tab, LF and CR are written as character
// references so that a parser does not turn them into blanks.
std::string xml_attribute(std::string_view text);

} // namespace tobrix::check
