/*
 * Converts engine values to JSON text and back by way of the JSON library's own tree, with one
 * recursive function for each direction. Text that does not parse comes back as an empty Value, so
 * callers check the type before they use the result. The round trip keeps the data but not every
 * type, as the cases below tell. The remaining functions write a text to the writable folder and
 * do small string work.
 */
#include "persist/ValueMapJsonHelper.h"

#include <cstdio>
#include <exception>

#include <json/reader.h>
#include <json/writer.h>

#include "engine/storage/FileUtils.h"

namespace numora {

using engine::Value;

Json::Value ValueMapJsonHelper::getJsonValueFromEngineValue(const Value& value) {
    switch (value.getType()) {
        case Value::Type::NONE:
            return Json::Value(Json::nullValue);
        case Value::Type::BYTE:
            // Becomes a JSON boolean, so a byte of 7 is written as true and reads back as a
            // BOOLEAN; the number is lost.
            return Json::Value(value.asByte() != 0);
        case Value::Type::INTEGER:
            return Json::Value(value.asInt());
        case Value::Type::FLOAT:
            // JSON has a single real type, so a FLOAT reads back as a DOUBLE.
            return Json::Value(static_cast<double>(value.asFloat()));
        case Value::Type::DOUBLE:
            return Json::Value(value.asDouble());
        case Value::Type::BOOLEAN:
            return Json::Value(value.asBool());
        case Value::Type::STRING:
            return Json::Value(value.asString());
        case Value::Type::VECTOR: {
            Json::Value array(Json::arrayValue);
            for (const auto& element : value.asValueVector())
                array.append(getJsonValueFromEngineValue(element));
            return array;
        }
        case Value::Type::MAP: {
            Json::Value object(Json::objectValue);
            for (const auto& [key, member] : value.asValueMap())
                object[key] = getJsonValueFromEngineValue(member);
            return object;
        }
        case Value::Type::INT_KEY_MAP: {
            Json::Value object(Json::objectValue);
            for (const auto& [key, member] : value.asIntKeyMap()) {
                // The longest key, -2147483648, takes 11 characters and the NUL, so 16 are enough.
                // JSON names are strings, so the map reads back as a MAP with text keys.
                char name[16];
                std::snprintf(name, sizeof name, "%d", key);
                object[name] = getJsonValueFromEngineValue(member);
            }
            return object;
        }
    }
    return Json::Value(Json::nullValue);
}

Value ValueMapJsonHelper::getEngineValueFromJsonValue(const Json::Value& json) {
    switch (json.type()) {
        case Json::nullValue:
            return Value();
        case Json::intValue:
        case Json::uintValue:
            // Integers that do not fit 32 bits would make the library's int conversion fail hard;
            // they come back as doubles instead.
            if (json.isInt()) return Value(json.asInt());
            return Value(json.asDouble());
        case Json::realValue:
            return Value(json.asDouble());
        case Json::stringValue:
            return Value(json.asString());
        case Json::booleanValue:
            return Value(json.asBool());
        case Json::arrayValue: {
            // Indexing below size() always hits, so the element is read in place rather than
            // through get(), which copies it next to a default.
            engine::ValueVector vector;
            vector.reserve(json.size());
            for (Json::ArrayIndex i = 0; i < json.size(); ++i)
                vector.push_back(getEngineValueFromJsonValue(json[i]));
            return Value(std::move(vector));
        }
        case Json::objectValue: {
            engine::ValueMap map;
            map.reserve(json.size());
            for (auto it = json.begin(); it != json.end(); ++it)
                map[it.name()] = getEngineValueFromJsonValue(*it);
            return Value(std::move(map));
        }
    }
    return Value();
}

std::string ValueMapJsonHelper::getJsonStringFromValue(const Value& value) {
    // Writes compact text with a line feed at its end. SavedGame hashes this exact text and stores
    // it as a string, so its check runs on the stored characters and not on a text written anew.
    Json::FastWriter writer;
    return writer.write(getJsonValueFromEngineValue(value));
}

Value ValueMapJsonHelper::getValueFromJsonString(const std::string& text) {
    Json::Reader reader;
    Json::Value root;
    bool parsed = false;
    // The reader throws on nesting deeper than its stack limit; that is just text that is not
    // a usable document, and it must not take the game down.
    try {
        parsed = reader.parse(text, root, true);
    } catch (const std::exception&) {
        parsed = false;
    }
    // The same result as for the text "null"; SavedGame::parse refuses both because it asks for a
    // MAP.
    if (!parsed) return Value();
    return getEngineValueFromJsonValue(root);
}

bool ValueMapJsonHelper::saveStringWithFileName(const std::string& fileName, const std::string& text) {
    auto& files = engine::FileUtils::shared();
    std::string path = files.getWritablePath() + fileName;
    // The result goes back to the caller unchanged; SavedGame::write hands it to its record file,
    // which reports a failed write.
    return files.writeStringAtomically(text, path);
}

std::string ValueMapJsonHelper::urlencode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Works byte by byte, so a UTF-8 character becomes several escapes: é gives %c3%a9. A
        // space gives %20, and '-', '_' and '.' are escaped too.
        bool keep = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '~' ||
                    c == '!' || c == '*' || c == '(' || c == ')' || c == '\'';
        if (keep) {
            out += c;
        } else {
            out += '%';
            out += char2hex(c);
        }
    }
    return out;
}

std::string ValueMapJsonHelper::char2hex(char byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // char may be signed; without the cast a byte such as 0xE9 could be negative and index outside
    // the digits. Here it gives "e9".
    auto b = static_cast<unsigned char>(byte);
    return std::string{kDigits[b >> 4], kDigits[b & 0x0F]};
}

void ValueMapJsonHelper::replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // An empty pattern matches at every position, so the loop below would never end.
    if (from.empty()) return;
    std::string::size_type pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.erase(pos, from.size());
        text.insert(pos, to);
        // Continues behind the inserted text, so a replacement that contains the pattern is not
        // searched again: "a" to "aa" turns "aba" into "aabaa" and stops.
        pos += to.size();
    }
}

}  // namespace numora
