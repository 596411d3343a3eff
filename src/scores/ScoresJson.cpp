/*
 * Reads and writes the JSON and number text exchanged about a game; malformed input is refused
 * with false rather than an exception.
 */
#include "scores/ScoresJson.h"

#include <charconv>
#include <exception>
#include <memory>

#include <json/reader.h>
#include <json/writer.h>

namespace numora::scores::scoresjson {

bool parseObject(const std::string& text, Json::Value& root, int stackLimit, bool nothingAfter) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["stackLimit"] = stackLimit;
    builder["rejectDupKeys"] = true;
    if (nothingAfter) builder["failIfExtra"] = true;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // Past its stack limit the reader throws rather than answering false.
    try {
        return reader->parse(text.data(), text.data() + text.size(), &root, &errors) && root.isObject();
    } catch (const std::exception&) {
        return false;
    }
}

std::string compact(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

bool readParts(const Json::Value& list, std::vector<SubmittedPart>& parts) {
    parts.clear();
    for (const Json::Value& p : list) {
        // isObject() has to come first, since looking up a key in another kind of value throws; a
        // missing key reads as null and fails its type check.
        if (!p.isObject() || !p["number"].isInt() || !p["recording"].isString()) return false;
        parts.push_back({p["number"].asInt(), p["recording"].asString()});
    }
    return true;
}

bool parseSeed(const std::string& text, uint64_t& seed) {
    // The largest seed, 18446744073709551615, has 20 digits; a bigger 20-digit number gets past
    // here but from_chars reports it out of range. "0" passes, "07" does not, so each seed has one
    // spelling.
    if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seed);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace numora::scores::scoresjson
