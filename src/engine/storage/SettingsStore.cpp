/*
 * Keeps the settings as one JSON object in memory, loads it on first use and sends it to disk only
 * through flush(). Getters go through find() and setters through store(), and both call
 * ensureLoaded() first, so callers need no loading step. A getter converts between numbers and
 * booleans where it can and otherwise returns the default. store() takes back a change that would
 * make the written text too large to be read again. Reading, replacing and setting aside the file
 * itself is left to file_.
 */
#include "engine/storage/SettingsStore.h"

#include <json/writer.h>

#include <cmath>

#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"

namespace engine {

namespace {

constexpr const char* kTag = "settings";

// A key as a warning shows it: keys may come from a script, so control bytes are replaced and a
// long one is cut.
std::string shown(const std::string& key) {
    constexpr std::size_t kShown = 40;
    std::string out;
    for (std::size_t i = 0; i < key.size() && i < kShown; ++i) {
        // As a signed char, a byte from 0x80 up would be negative and pass the test for control
        // bytes, turning every non-ASCII letter into '?'.
        const auto c = static_cast<unsigned char>(key[i]);
        out += c < 0x20 || c == 0x7f || c == '"' || c == '\\' ? '?' : key[i];
    }
    if (key.size() > kShown) out += "...";
    return out;
}

}  // namespace

SettingsStore& SettingsStore::shared() {
    static SettingsStore store;
    return store;
}

std::string SettingsStore::filePath() const { return FileUtils::shared().getWritablePath() + kFileName; }

SettingsStore::SettingsStore() : file_(kTag, "the records of this run are kept until the program ends") {}

Json::Value SettingsStore::parse(const std::string& text) {
    Json::Value root;
    // On failure root may hold an array or part of the text, so a new empty object is returned
    // instead.
    if (!RecordFile::parseObject(text, root)) return Json::Value(Json::objectValue);
    return root;
}

bool SettingsStore::isIntact(const std::string& text) {
    Json::Value root;
    return RecordFile::parseObject(text, root);
}

void SettingsStore::ensureLoaded() {
    if (loaded_) return;
    // Set before the read, so a missing or unreadable file is not tried again on every access;
    // only reload() allows another attempt.
    loaded_ = true;
    values_ = Json::Value(Json::objectValue);
    // For the other outcomes the store stays empty, and file_ remembers what it found so that
    // flush() can refuse or set the file aside.
    if (file_.read(filePath()) != RecordFile::Found::TEXT) return;
    Json::Value root;
    if (RecordFile::parseObject(file_.text(), root)) {
        values_ = std::move(root);
        return;
    }
    file_.markDamaged("the settings start empty");
}

void SettingsStore::reload() {
    // Changes not yet flushed are dropped here.
    loaded_ = false;
    file_.forget();
    values_ = Json::Value(Json::objectValue);
}

const Json::Value* SettingsStore::find(const std::string& key) {
    ensureLoaded();
    // The pointer leads into values_, so use it before the store changes. A key holding JSON null
    // is found, and hasKey() is true for it, though the getters return their default.
    return values_.find(key.data(), key.data() + key.size());
}

int SettingsStore::getIntegerForKey(const std::string& key, int defaultValue) {
    const Json::Value* v = find(key);
    if (!v) return defaultValue;
    if (v->isInt()) return v->asInt();
    if (v->isBool()) return v->asBool() ? 1 : 0;
    if (v->isDouble()) {
        double d = v->asDouble();
        // The cast drops the fraction, so the bounds lie one beyond the int range: 2147483647.9
        // gives 2147483647, while 2147483648 gives the default. Casting a value outside them would
        // be undefined.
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

std::string SettingsStore::serialized() const {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    builder["precision"] = 9;  // enough for every float to read back exactly
    return Json::writeString(builder, values_) + "\n";
}

void SettingsStore::store(const std::string& key, Json::Value value) {
    // Loading has to come first, as it replaces values_ and would wipe out a value set before it.
    ensureLoaded();
    const bool had = values_.isMember(key);
    Json::Value previous = had ? values_[key] : Json::Value();
    values_[key] = std::move(value);
    // The whole store is serialized on each set, because the limit applies to the exact text
    // flush() writes, final newline included.
    if (serialized().size() <= FileUtils::kRecordFileLimit) return;
    if (had) {
        values_[key] = std::move(previous);
    } else {
        // A key that was new is removed again rather than left as null, so hasKey() stays false
        // for it.
        values_.removeMember(key);
    }
    ENGINE_WARN(
        kTag,
        "the setting \"%s\" is not changed: its value would make %s larger than the %zu MiB it may hold",
        shown(key).c_str(), kFileName, FileUtils::kRecordFileLimit >> 20);
}

void SettingsStore::setIntegerForKey(const std::string& key, int value) { store(key, value); }

void SettingsStore::setFloatForKey(const std::string& key, float value) {
    if (!std::isfinite(value)) {
        // Written out it would be a number the reader refuses, and the whole file would read as damaged.
        ENGINE_WARN(kTag, "the setting \"%s\" is not changed: %s is not a number a settings file can hold",
                    shown(key).c_str(),
                    std::isnan(value) ? "nan"
                    : value > 0       ? "inf"
                                      : "-inf");
        return;
    }
    store(key, static_cast<double>(value));
}

void SettingsStore::setBoolForKey(const std::string& key, bool value) { store(key, value); }

void SettingsStore::setStringForKey(const std::string& key, const std::string& value) { store(key, value); }

bool SettingsStore::hasKey(const std::string& key) { return find(key) != nullptr; }

void SettingsStore::removeKey(const std::string& key) {
    // Without loading first, a later load would bring the removed key back from the file.
    ensureLoaded();
    values_.removeMember(key);
}

bool SettingsStore::flush() {
    // An unloaded store would be written out empty, and file_ refuses to replace a file it has not
    // read. The path used is the one from that load, so a changed writable directory takes effect
    // only after reload().
    ensureLoaded();
    auto& files = FileUtils::shared();
    files.createDirectory(files.getWritablePath());
    return file_.replace(serialized());
}

}  // namespace engine
