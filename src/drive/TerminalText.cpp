/*
 * Builds the quoted text byte by byte, cutting the input first, so escapes can make the result
 * longer than `maxBytes`.
 */
#include "drive/TerminalText.h"

#include <cstdio>

namespace numora {

std::string quotedForTerminal(std::string_view text, std::size_t maxBytes) {
    const bool cut = text.size() > maxBytes;
    const std::string_view shown = cut ? text.substr(0, maxBytes) : text;
    std::string out = "\"";
    // Read as unsigned, a byte such as 0xe9 stays 233, fails the ASCII test and is written as
    // \xe9.
    for (unsigned char c : shown) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    out += '"';
    if (cut) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

}  // namespace numora
