#pragma once

#include <json/value.h>

#include "engine/base/Value.h"

namespace numora {

// How engine values travel in bridge messages. Kept apart from the saved game's conversion on
// purpose: the two formats answer to different readers and must be free to differ.
//
// Engine value -> JSON (messages to the native side):
//   none -> null; boolean -> true/false; integer and byte -> JSON integer; double and float -> JSON
//   real (a float is widened exactly, a non-finite number becomes null so the text stays JSON);
//   string -> string; vector -> array; string-keyed map -> object; integer-keyed map -> object
//   whose member names are the keys in decimal (JSON names are always strings).
// JSON -> engine value (replies):
//   object -> string-keyed map; array -> vector; true/false -> boolean; integer -> integer when it
//   fits in 32 bits, otherwise double (never truncated or wrapped); real -> double; string ->
//   string; null -> none. Containers nested deeper than kMaxDepth read as none.
class BridgeValueMapping {
  public:
    static constexpr int kMaxDepth = 64;

    static Json::Value toJson(const engine::Value& value);
    static engine::Value fromJson(const Json::Value& json);

  private:
    static engine::Value fromJson(const Json::Value& json, int depth);
};

}  // namespace numora
