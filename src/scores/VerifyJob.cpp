/*
 * Turns jobs and verdicts into single JSON lines and back, for the pipes between the pool and its
 * workers. The pool writes with toLine() and reads with verdictFromLine(); the worker uses
 * parseLine() and verdictToLine(). The two sides of a pair must agree on keys and types, so they
 * have to change together.
 */
#include "scores/VerifyJob.h"

#include <json/value.h>

#include "scores/ScoresJson.h"

namespace numora::scores {

using scoresjson::compact;

namespace {

// Written by our own server, but holding a client's recordings.
bool parseObject(const std::string& text, Json::Value& root) {
    return scoresjson::parseObject(text, root, 32, false);
}

}  // namespace

std::string VerifyJob::toLine() const {
    Json::Value root(Json::objectValue);
    // Sent as decimal text because parseLine() takes the seed only as a string.
    root["seed"] = std::to_string(seed);
    root["score"] = Json::Int64(score);
    root["highest"] = Json::Int64(highest);
    Json::Value list(Json::arrayValue);
    for (const SubmittedPart& p : parts) {
        Json::Value part(Json::objectValue);
        part["number"] = p.number;
        part["recording"] = p.recording;
        list.append(part);
    }
    root["parts"] = list;
    // JSON escapes line breaks inside strings, so a recording of many lines still leaves as one
    // line.
    return compact(root);
}

bool VerifyJob::parseLine(const std::string& line, std::string& error) {
    Json::Value root;
    if (!parseObject(line, root)) {
        error = "not a JSON object";
        return false;
    }
    if (!root["seed"].isString() || !scoresjson::parseSeed(root["seed"].asString(), seed)) {
        error = "no seed";
        return false;
    }
    if (!root["score"].isInt64() || !root["highest"].isInt64()) {
        error = "no score or highest number";
        return false;
    }
    score = root["score"].asInt64();
    highest = root["highest"].asInt64();
    const Json::Value& list = root["parts"];
    // An empty list passes this check, unlike in SubmissionRequest::parse.
    if (!list.isArray()) {
        error = "no parts";
        return false;
    }
    if (!scoresjson::readParts(list, parts)) {
        error = "a part is not {number, recording}";
        return false;
    }
    return true;
}

std::string verdictToLine(const Verdict& v) {
    Json::Value root(Json::objectValue);
    root["accepted"] = v.accepted;
    root["code"] = v.code;
    root["reason"] = v.reason;
    root["score"] = Json::Int64(v.score);
    root["highest"] = Json::Int64(v.highest);
    root["frames"] = Json::UInt64(v.frames);
    return compact(root);
}

bool verdictFromLine(const std::string& line, Verdict& v) {
    Json::Value root;
    if (!parseObject(line, root)) return false;
    // All six fields are checked before the first is assigned, so on false the caller's verdict is
    // unchanged. VerifierPool::verify relies on this to keep its "verifier_failed" default.
    if (!root["accepted"].isBool() || !root["code"].isString() || !root["reason"].isString() ||
        !root["score"].isInt64() || !root["highest"].isInt64() || !root["frames"].isUInt64())
        return false;
    v.accepted = root["accepted"].asBool();
    v.code = root["code"].asString();
    v.reason = root["reason"].asString();
    v.score = root["score"].asInt64();
    v.highest = root["highest"].asInt64();
    v.frames = root["frames"].asUInt64();
    return true;
}

}  // namespace numora::scores
