#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace numora {

// Text that came from outside (a line of a script or a recording, a file name) made safe to print
// in one of our messages: in double quotes, control characters and bytes that are not plain
// printable ASCII written as \xNN (a quote and a backslash escaped), and cut after `maxBytes`
// bytes of the input with "..." and the full length, so a 1 MB line or a terminal escape sequence
// never reaches the terminal as it is.
std::string quotedForTerminal(std::string_view text, std::size_t maxBytes = 60);

}  // namespace numora
