#include "engine/storage/SettingsStore.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cmath>
#include <memory>

#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"

namespace engine {

SettingsStore& SettingsStore::shared() {
    static SettingsStore store;
    return store;
}

std::string SettingsStore::filePath() const { return FileUtils::shared().getWritablePath() + kFileName; }

Json::Value SettingsStore::parse(const std::string& text) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["stackLimit"] = 64;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (text.empty() || !reader->parse(text.data(), text.data() + text.size(), &root, &errors) ||
        !root.isObject()) {
        return Json::Value(Json::objectValue);
    }
    return root;
}

void SettingsStore::ensureLoaded() {
    if (loaded_) return;
    loaded_ = true;
    std::string path = filePath();
    std::string text = FileUtils::shared().getStringFromFile(path);
    values_ = parse(text);
    if (!text.empty() && values_.empty()) ENGINE_LOG("settings", "ignoring unreadable %s", path.c_str());
}

void SettingsStore::reload() {
    loaded_ = false;
    values_ = Json::Value(Json::objectValue);
}

const Json::Value* SettingsStore::find(const std::string& key) {
    ensureLoaded();
    return values_.find(key.data(), key.data() + key.size());
}

int SettingsStore::getIntegerForKey(const std::string& key, int defaultValue) {
    const Json::Value* v = find(key);
    if (!v) return defaultValue;
    if (v->isInt()) return v->asInt();
    if (v->isBool()) return v->asBool() ? 1 : 0;
    if (v->isDouble()) {
        double d = v->asDouble();
        if (std::isfinite(d) && d > -2147483649.0 && d < 2147483648.0) return static_cast<int>(d);
    }
    return defaultValue;
}

float SettingsStore::getFloatForKey(const std::string& key, float defaultValue) {
    const Json::Value* v = find(key);
    if (!v) return defaultValue;
    if (v->isNumeric()) return static_cast<float>(v->asDouble());
    if (v->isBool()) return v->asBool() ? 1.0f : 0.0f;
    return defaultValue;
}

bool SettingsStore::getBoolForKey(const std::string& key, bool defaultValue) {
    const Json::Value* v = find(key);
    if (!v) return defaultValue;
    if (v->isBool()) return v->asBool();
    if (v->isNumeric()) return v->asDouble() != 0.0;
    return defaultValue;
}

std::string SettingsStore::getStringForKey(const std::string& key, const std::string& defaultValue) {
    const Json::Value* v = find(key);
    if (!v || !v->isString()) return defaultValue;
    return v->asString();
}

void SettingsStore::setIntegerForKey(const std::string& key, int value) {
    ensureLoaded();
    values_[key] = value;
}

void SettingsStore::setFloatForKey(const std::string& key, float value) {
    ensureLoaded();
    values_[key] = static_cast<double>(value);
}

void SettingsStore::setBoolForKey(const std::string& key, bool value) {
    ensureLoaded();
    values_[key] = value;
}

void SettingsStore::setStringForKey(const std::string& key, const std::string& value) {
    ensureLoaded();
    values_[key] = value;
}

bool SettingsStore::hasKey(const std::string& key) { return find(key) != nullptr; }

void SettingsStore::removeKey(const std::string& key) {
    ensureLoaded();
    values_.removeMember(key);
}

bool SettingsStore::flush() {
    ensureLoaded();
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    builder["precision"] = 9;  // enough for every float to read back exactly
    std::string text = Json::writeString(builder, values_) + "\n";
    auto& files = FileUtils::shared();
    files.createDirectory(files.getWritablePath());
    bool ok = files.writeStringAtomically(text, filePath());
    if (!ok) ENGINE_LOG("settings", "could not save %s", filePath().c_str());
    return ok;
}

}  // namespace engine
