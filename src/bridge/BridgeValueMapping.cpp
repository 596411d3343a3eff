/*
 * Converts values both ways by recursion: a container is built from its converted members, and a
 * scalar maps directly by its type. The two directions are not exact inverses, because JSON has
 * fewer types: a byte comes back as an integer, a float as a double and an integer-keyed map as a
 * string-keyed one. Reading carries its depth along, starting at 0 in the public fromJson and
 * adding one per container.
 */
#include "bridge/BridgeValueMapping.h"

#include <cmath>
#include <string>

namespace numora {

using engine::Value;

namespace {

// JSON has no form for NaN or infinity, so floats and doubles both pass through this check.
Json::Value realToJson(double number) {
    if (!std::isfinite(number)) return Json::Value();
    return Json::Value(number);
}

}  // namespace

Json::Value BridgeValueMapping::toJson(const Value& value) {
    switch (value.getType()) {
        case Value::Type::NONE:
            return Json::Value();
        case Value::Type::BYTE:
            return Json::Value(static_cast<Json::UInt>(value.asByte()));
        case Value::Type::INTEGER:
            return Json::Value(value.asInt());
        case Value::Type::FLOAT:
            return realToJson(static_cast<double>(value.asFloat()));
        case Value::Type::DOUBLE:
            return realToJson(value.asDouble());
        case Value::Type::BOOLEAN:
            return Json::Value(value.asBool());
        case Value::Type::STRING:
            return Json::Value(value.asString());
        case Value::Type::VECTOR: {
            Json::Value array(Json::arrayValue);
            for (const Value& item : value.asValueVector()) array.append(toJson(item));
            return array;
        }
        case Value::Type::MAP: {
            Json::Value object(Json::objectValue);
            for (const auto& [key, item] : value.asValueMap()) object[key] = toJson(item);
            return object;
        }
        case Value::Type::INT_KEY_MAP: {
            Json::Value object(Json::objectValue);
            for (const auto& [key, item] : value.asIntKeyMap()) object[std::to_string(key)] = toJson(item);
            return object;
        }
    }
    return Json::Value();
}

Value BridgeValueMapping::fromJson(const Json::Value& json) { return fromJson(json, 0); }

Value BridgeValueMapping::fromJson(const Json::Value& json, int depth) {
    switch (json.type()) {
        case Json::nullValue:
            return Value();
        case Json::intValue:
        case Json::uintValue:
            // jsoncpp keeps integers in 64 bits; the engine's integer has 32.
            if (json.isInt()) return Value(json.asInt());
            // 3000000000 is past the 32-bit limit of 2147483647, so it becomes the double
            // 3000000000.0.
            return Value(json.asDouble());
        case Json::realValue:
            return Value(json.asDouble());
        case Json::stringValue:
            return Value(json.asString());
        case Json::booleanValue:
            return Value(json.asBool());
        case Json::arrayValue: {
            // The outermost container has depth 0, so 64 nested levels are read and a 65th becomes
            // none in its place, leaving its siblings where they were. Scalars are not checked:
            // those inside the 64th level still arrive.
            if (depth >= kMaxDepth) return Value();
            engine::ValueVector vector;
            vector.reserve(json.size());
            for (const Json::Value& item : json) vector.push_back(fromJson(item, depth + 1));
            return Value(std::move(vector));
        }
        case Json::objectValue: {
            if (depth >= kMaxDepth) return Value();
            engine::ValueMap map;
            for (auto it = json.begin(); it != json.end(); ++it) map[it.name()] = fromJson(*it, depth + 1);
            return Value(std::move(map));
        }
    }
    return Value();
}

}  // namespace numora
