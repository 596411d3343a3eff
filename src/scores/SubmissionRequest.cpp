#include "scores/SubmissionRequest.h"

#include <exception>
#include <memory>

#include <json/reader.h>
#include <json/value.h>

namespace numora::scores {

namespace {

bool parseObject(const std::string& text, Json::Value& root) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["stackLimit"] = 16;
    builder["rejectDupKeys"] = true;
    builder["failIfExtra"] = true;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // Past its stack limit the reader throws rather than answering false.
    try {
        return reader->parse(text.data(), text.data() + text.size(), &root, &errors) && root.isObject();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

bool SubmissionRequest::parse(const std::string& body, std::string& error) {
    Json::Value root;
    if (!parseObject(body, root)) {
        error = "the body is not a JSON object";
        return false;
    }
    if (!root["score"].isInt64() || !root["highest"].isInt64()) {
        error = "\"score\" and \"highest\" must be integers";
        return false;
    }
    score = root["score"].asInt64();
    highest = root["highest"].asInt64();
    const Json::Value& list = root["parts"];
    if (!list.isArray() || list.empty()) {
        error = "\"parts\" must be a list of the game's recordings";
        return false;
    }
    parts.clear();
    for (const Json::Value& p : list) {
        if (!p.isObject() || !p["number"].isInt() || !p["recording"].isString()) {
            error = "each part must be {\"number\": N, \"recording\": \"...\"}";
            return false;
        }
        parts.push_back({p["number"].asInt(), p["recording"].asString()});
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
