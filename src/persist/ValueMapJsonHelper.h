#pragma once

#include <string>

#include <json/value.h>

#include "engine/base/Value.h"

namespace numora {

// Converts engine values to and from JSON (jsoncpp) and writes text files into the writable
// directory. Stateless: every operation is static.
class ValueMapJsonHelper {
  public:
    static Json::Value getJsonValueFromEngineValue(const engine::Value& value);
    static engine::Value getEngineValueFromJsonValue(const Json::Value& json);

    // Compact JSON: no spaces, object members in byte order of their names, one final line feed.
    static std::string getJsonStringFromValue(const engine::Value& value);
    // The none value when the text is not JSON.
    static engine::Value getValueFromJsonString(const std::string& text);

    // Replaces the content of <writable dir><fileName>. The file is swapped in whole (temporary
    // file + rename), so an interrupted write leaves the previous content. False when the file
    // could not be written, with errno saying why (a full disk, a read-only folder).
    static bool saveStringWithFileName(const std::string& fileName, const std::string& text);

    // Percent-encodes every byte but ASCII letters, digits and ~ ! * ( ) '.
    static std::string urlencode(const std::string& text);
    // Two lower-case hex digits.
    static std::string char2hex(char byte);
    // Replaces every occurrence of `from` in place; text inserted by a replacement is not searched
    // again. An empty `from` leaves the text as it is.
    static void replaceAll(std::string& text, const std::string& from, const std::string& to);
};

}  // namespace numora
