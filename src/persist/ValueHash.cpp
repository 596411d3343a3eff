/*
 * Each hash is one fresh SHA1 run over a single joined text, with its five words printed as hex.
 */
#include "persist/ValueHash.h"

#include <cstdio>

#include "persist/SHA1.h"

namespace numora {

std::string ValueHash::sha1(const std::string& text) {
    SHA1 sha;
    sha.Reset();
    sha << text.c_str();
    uint32_t digest[5];
    if (!sha.Result(digest)) return {};
    // Five words of eight digits plus the NUL; %08X keeps leading zeros, so the length is fixed.
    char hex[41];
    std::snprintf(hex, sizeof hex, "%08X%08X%08X%08X%08X", digest[0], digest[1], digest[2], digest[3],
                  digest[4]);
    return hex;
}

std::string ValueHash::ofInt(int32_t value, const std::string& key) {
    return sha1(std::to_string(value) + key.c_str());
}

std::string ValueHash::ofKeyValue(const std::string& key, const std::string& value) {
    // Cut before joining: a NUL inside the key would otherwise end the text before the value.
    return sha1(std::string(key.c_str()) + value.c_str());
}

}  // namespace numora
