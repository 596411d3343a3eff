/*
 * Checks the JSON a client sends against the expected shape and copies it into plain fields,
 * giving up at the first mismatch.
 */
#include "scores/SubmissionRequest.h"

#include <json/value.h>

#include "scores/ScoresJson.h"

namespace numora::scores {

namespace {

// Bodies come straight from clients: shallow, and nothing after the object.
bool parseObject(const std::string& text, Json::Value& root) {
    return scoresjson::parseObject(text, root, 16, true);
}

}  // namespace

bool SubmissionRequest::parse(const std::string& body, std::string& error) {
    Json::Value root;
    if (!parseObject(body, root)) {
        error = "the body is not a JSON object";
        return false;
    }
    // A missing key reads as null and fails here like a wrong type. So do 12.5 and a number too
    // large for a signed 64-bit integer.
    if (!root["score"].isInt64() || !root["highest"].isInt64()) {
        error = "\"score\" and \"highest\" must be integers";
        return false;
    }
    // Both are set before the parts are looked at, so after a false return the struct may be half
    // filled.
    score = root["score"].asInt64();
    highest = root["highest"].asInt64();
    const Json::Value& list = root["parts"];
    if (!list.isArray() || list.empty()) {
        error = "\"parts\" must be a list of the game's recordings";
        return false;
    }
    if (!scoresjson::readParts(list, parts)) {
        error = "each part must be {\"number\": N, \"recording\": \"...\"}";
        return false;
    }
    return true;
}

bool parseNameBody(const std::string& body, std::string& name) {
    Json::Value root;
    if (!parseObject(body, root) || !root["name"].isString()) return false;
    name = root["name"].asString();
    return true;
}

}  // namespace numora::scores
