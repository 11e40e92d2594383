// Text and attribute values for the HTML page and XML documents: one escaper for both, which
// never lets a control character or a byte that is not UTF-8 through.
#pragma once

#include <string>
#include <string_view>

namespace tobrix::run {

// `text` escaped for HTML character data and double- or single-quoted attribute values alike. A
// control character other than tab and LF, and a byte that is not valid UTF-8, becomes U+FFFD.
std::string html_text(std::string_view text);

// `text` escaped for XML character data. Characters XML 1.0 cannot hold at all (control characters
// other than tab, LF and CR, and bytes that are not valid UTF-8) become U+FFFD, so the document
// always parses.
std::string xml_text(std::string_view text);
// The same for a double-quoted attribute value, where tab, LF and CR are written as character
// references so that a parser does not turn them into blanks.
std::string xml_attribute(std::string_view text);

} // namespace tobrix::run
