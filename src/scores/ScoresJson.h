#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

#include "scores/GameVerifier.h"

namespace numora::scores {

// The JSON the service and its verifier read and write about a game, read the same way wherever
// it comes in: part of it always comes from a client.
namespace scoresjson {

// One JSON object from `text`: no comments, no key twice, nested no deeper than `stackLimit`
// (past it the reader throws; that is a refusal too); with `nothingAfter`, no text after it.
bool parseObject(const std::string& text, Json::Value& root, int stackLimit, bool nothingAfter);

// On one line, characters past ASCII as they are.
std::string compact(const Json::Value& value);

// A game's parts, a list of {"number": N, "recording": "..."}: false at the first item that is
// not one (the parts before it are kept in `parts`).
bool readParts(const Json::Value& list, std::vector<SubmittedPart>& parts);

// A decimal unsigned 64-bit number, nothing else (seeds go as text: JSON numbers lose digits).
bool parseSeed(const std::string& text, uint64_t& seed);

}  // namespace scoresjson

}  // namespace numora::scores
