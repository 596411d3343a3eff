#pragma once

#include <string>

#include <json/value.h>

namespace engine {

// The stored-settings store: typed values under string keys, read with a default.
// Kept in memory and written to one JSON file in the writable directory by flush(), atomically.
// A missing or damaged file reads as an empty store.
class SettingsStore {
  public:
    static SettingsStore& shared();
    static constexpr const char* kFileName = "settings.json";

    int getIntegerForKey(const std::string& key, int defaultValue = 0);
    float getFloatForKey(const std::string& key, float defaultValue = 0.0f);
    bool getBoolForKey(const std::string& key, bool defaultValue = false);
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "");

    void setIntegerForKey(const std::string& key, int value);
    void setFloatForKey(const std::string& key, float value);
    void setBoolForKey(const std::string& key, bool value);
    void setStringForKey(const std::string& key, const std::string& value);

    bool hasKey(const std::string& key);
    void removeKey(const std::string& key);

    // Writes the store to disk. False when the file could not be written (the old one stays).
    bool flush();

    // Forgets what is in memory; the next read loads the file again (after the writable directory
    // changed, or in tests).
    void reload();
    std::string filePath() const;

    // Parses a settings file's text; anything but a JSON object gives an empty store.
    static Json::Value parse(const std::string& text);

  private:
    SettingsStore() = default;
    const Json::Value* find(const std::string& key);
    void ensureLoaded();

    Json::Value values_{Json::objectValue};
    bool loaded_ = false;
};

}  // namespace engine
