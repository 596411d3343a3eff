#pragma once

#include <cstdint>
#include <string>

namespace numora {

// The hash texts stored beside the records and the saved game, so that a value edited by hand is
// noticed: the SHA-1 of the value and a salt, as 40 upper-case hex digits. Texts end at their
// first NUL byte, as C strings do.
class ValueHash {
  public:
    // Empty when the digest could not be computed.
    static std::string sha1(const std::string& text);
    // The value in decimal followed by the key.
    static std::string ofInt(int32_t value, const std::string& key);
    // The key followed by the value.
    static std::string ofKeyValue(const std::string& key, const std::string& value);
};

}  // namespace numora
