/*
 * Wraps the engine's file access and JsonCpp, giving a failed read as an empty string and a failed
 * parse as false.
 */
#include "scores/client/ClientFiles.h"

#include <json/reader.h>
#include <json/writer.h>

#include <exception>
#include <memory>

#include "engine/storage/FileUtils.h"

namespace numora::scores::clientfiles {

std::string read(const std::string& path) {
    std::string bytes;
    auto& files = engine::FileUtils::shared();
    // Bytes from a failed read are dropped, so to the caller it looks the same as an empty file.
    if (files.readFile(path, bytes, engine::FileUtils::kRunFileLimit) != engine::FileUtils::ReadStatus::OK)
        bytes.clear();
    return bytes;
}

bool parseObject(const std::string& text, Json::Value& root) {
    Json::CharReaderBuilder b;
    b["stackLimit"] = 16;
    std::string errors;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    // Past the stack limit the reader throws rather than failing.
    try {
        // An array or a bare number is valid JSON and parses, but it is not an object and gives
        // false too.
        return r->parse(text.data(), text.data() + text.size(), &root, &errors) && root.isObject();
    } catch (const std::exception&) {
        return false;
    }
}

std::string compact(const Json::Value& value) {
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return Json::writeString(b, value);
}

bool write(const std::string& path, const std::string& text) {
    return engine::FileUtils::shared().writeStringAtomically(text, path);
}

}  // namespace numora::scores::clientfiles
