#include "engine/storage/SettingsStore.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cmath>
#include <ctime>
#include <exception>
#include <memory>

#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"

namespace engine {

namespace {
constexpr const char* kTag = "settings";
}

SettingsStore& SettingsStore::shared() {
    static SettingsStore store;
    return store;
}

std::string SettingsStore::filePath() const { return FileUtils::shared().getWritablePath() + kFileName; }

namespace {

// True when the text is a JSON object; `root` then holds it.
bool parseObject(const std::string& text, Json::Value& root) {
    if (text.empty()) return false;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["stackLimit"] = 64;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // Nesting beyond the stack limit makes the reader throw; that is a damaged file like any other.
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return false;
    } catch (const std::exception&) {
        return false;
    }
    return root.isObject();
}

}  // namespace

Json::Value SettingsStore::parse(const std::string& text) {
    Json::Value root;
    if (!parseObject(text, root)) return Json::Value(Json::objectValue);
    return root;
}

bool SettingsStore::isIntact(const std::string& text) {
    Json::Value root;
    return parseObject(text, root);
}

void SettingsStore::ensureLoaded() {
    if (loaded_) return;
    loaded_ = true;
    unreadable_ = false;
    damagedText_.clear();
    damagedCopyPath_.clear();
    std::string path = filePath();
    std::string text;
    switch (FileUtils::shared().readFile(path, text)) {
        case FileUtils::ReadStatus::MISSING:
            values_ = Json::Value(Json::objectValue);
            return;
        case FileUtils::ReadStatus::UNREADABLE:
        case FileUtils::ReadStatus::TOO_LARGE:
            values_ = Json::Value(Json::objectValue);
            unreadable_ = true;
            if (warned_.insert("unreadable " + path).second)
                ENGINE_WARN(kTag, "cannot read %s; it is kept as it is and nothing is saved over it",
                            path.c_str());
            return;
        case FileUtils::ReadStatus::OK:
            break;
    }
    Json::Value root;
    if (parseObject(text, root)) {
        values_ = std::move(root);
        return;
    }
    values_ = Json::Value(Json::objectValue);
    // An empty file holds nothing worth keeping; anything else might still hold a player's records.
    if (!text.empty()) {
        damagedText_ = std::move(text);
        if (warned_.insert("damaged " + path).second)
            ENGINE_WARN(kTag, "%s is damaged; it is copied to %s.damaged-<time> before it is saved over",
                        path.c_str(), kFileName);
    }
}

void SettingsStore::reload() {
    loaded_ = false;
    unreadable_ = false;
    damagedText_.clear();
    values_ = Json::Value(Json::objectValue);
}

bool SettingsStore::keepDamagedCopy() {
    if (damagedText_.empty()) return true;
    auto& files = FileUtils::shared();
    char stamp[32] = "unknown-time";
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string base = filePath() + ".damaged-" + stamp;
    std::string copy = base;
    for (int n = 2; files.isFileExist(copy) && n < 1000; ++n) copy = base + "-" + std::to_string(n);
    if (files.isFileExist(copy) || !files.writeStringAtomically(damagedText_, copy)) {
        ENGINE_WARN(kTag, "cannot keep a copy of the damaged %s; it is not saved over", filePath().c_str());
        return false;
    }
    ENGINE_LOG(kTag, "kept the damaged settings as %s", copy.c_str());
    damagedCopyPath_ = copy;
    damagedText_.clear();
    return true;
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
    if (unreadable_) {
        ENGINE_LOG(kTag, "not saving over %s, which could not be read", filePath().c_str());
        return false;
    }
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    builder["precision"] = 9;  // enough for every float to read back exactly
    std::string text = Json::writeString(builder, values_) + "\n";
    auto& files = FileUtils::shared();
    files.createDirectory(files.getWritablePath());
    if (!keepDamagedCopy()) return false;
    bool ok = files.writeStringAtomically(text, filePath());
    if (!ok) ENGINE_LOG(kTag, "could not save %s", filePath().c_str());
    return ok;
}

}  // namespace engine
