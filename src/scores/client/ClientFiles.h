#pragma once

#include <json/value.h>

#include <string>

// The files the scores client keeps in the data folder (the player's token, the ranked game in
// progress, its parts, the outbox) and the server's answers: read, parsed and written one way for
// the desktop and the page alike.
namespace numora::scores::clientfiles {

// The whole file, or nothing when it is missing, unreadable, not a regular file or larger than a
// run file may be (a part's recording is the largest thing kept there).
std::string read(const std::string& path);
// A JSON object from outside data (a kept file, an answer); false for anything else, deep nesting
// included.
bool parseObject(const std::string& text, Json::Value& root);
std::string compact(const Json::Value& value);
// Written atomically: a crash leaves the old file or the new one.
bool write(const std::string& path, const std::string& text);

}  // namespace numora::scores::clientfiles
