#pragma once
// Outside text (names, paths, values a user or a plug-in gave) made safe for one line of output.
#include <cstddef>
#include <string>
#include <string_view>

namespace mhost {

// Well-formed UTF-8 stays as it is, backslashes too (Windows paths read as they are written); control
// characters and bytes that are no UTF-8 are escaped (\n, \t, \xNN). Longer than maxBytes, it is cut at a
// character and ends in "..." with the original length, so no line is flooded.
std::string Printable(std::string_view text, size_t maxBytes = 80);

}  // namespace mhost
