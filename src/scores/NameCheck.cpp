/*
 * Checks a display name in one pass over its bytes: decode turns the next UTF-8 sequence into a
 * code point, printable rejects those that should not be shown, and checkName applies the rules on
 * spaces and length. The first broken rule gives the message returned, and an empty result means
 * the name passed.
 */
#include "scores/NameCheck.h"

#include <cstdint>

namespace numora::scores {

namespace {

constexpr int kMaxCharacters = 24;

// Decodes one UTF-8 sequence at `i`; false on anything that is not the shortest form of a
// Unicode scalar value.
bool decode(const std::string& s, std::size_t& i, uint32_t& cp) {
    // A plain char may be signed, so bytes from 0x80 up are made unsigned before they are compared
    // and shifted.
    const auto byte = [&](std::size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t b0 = byte(i);
    int extra;
    if (b0 < 0x80) {
        cp = b0;
        extra = 0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        // The lead byte gives the top bits and each following byte adds six: C3 A9 gives 3, then
        // (3 << 6) | 0x29 = 0xE9.
        cp = b0 & 0x1F;
        extra = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        cp = b0 & 0x0F;
        extra = 2;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        cp = b0 & 0x07;
        extra = 3;
    } else {
        return false;
    }
    if (i + extra >= s.size()) return false;  // cut short
    for (int k = 1; k <= extra; ++k) {
        const uint8_t b = byte(i + k);
        if ((b & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Smallest code point for each count of extra bytes. E0 80 AF decodes to 0x2F, below 0x800,
    // and is refused as a longer spelling of a one-byte character.
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    // The index moves only on success, past the lead byte and its followers.
    i += extra + 1;
    return true;
}

bool printable(uint32_t cp) {
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;         // control
    if (cp == 0xAD || (cp >= 0x200B && cp <= 0x200F)) return false;    // invisible, marks
    if (cp >= 0x2028 && cp <= 0x202E) return false;                    // separators, overrides
    if (cp >= 0x2060 && cp <= 0x206F) return false;                    // invisible operators, isolates
    if (cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB)) return false;  // BOM, annotations
    if (cp >= 0xE000 && cp <= 0xF8FF) return false;                    // private use
    if (cp >= 0xF0000) return false;                                   // private use planes
    // The mask finds the last two code points of each plane, such as 0x1FFFE and 0x1FFFF.
    if ((cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE) return false;  // non-characters
    if (cp >= 0xE0000 && cp <= 0xE007F) return false;                             // tags
    return true;
}

}  // namespace

std::string checkName(const std::string& name) {
    if (name.empty()) return "the name is empty";
    // A code point takes at most four bytes, so more than 96 bytes cannot be 24 characters and
    // need no decoding.
    if (name.size() > kMaxCharacters * 4) return "the name is longer than 24 characters";
    int count = 0;
    bool lastSpace = false;
    std::size_t i = 0;
    while (i < name.size()) {
        uint32_t cp = 0;
        if (!decode(name, i, cp)) return "the name is not valid UTF-8";
        if (!printable(cp)) return "the name holds a character that does not print";
        const bool space = cp == 0x20 || cp == 0xA0 || cp == 0x3000 || (cp >= 0x2000 && cp <= 0x200A);
        if (space && (count == 0 || lastSpace)) return "the name starts with a space or has two in a row";
        lastSpace = space;
        // Code points are counted, so a combining mark counts as a character of its own.
        if (++count > kMaxCharacters) return "the name is longer than 24 characters";
    }
    if (lastSpace) return "the name ends with a space";
    return "";
}

}  // namespace numora::scores
