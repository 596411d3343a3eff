#pragma once

#include <set>
#include <string>

#include <json/value.h>

#include "engine/storage/RecordFile.h"

namespace engine {

// The stored-settings store: typed values under string keys, read with a default.
// Kept in memory and written to one JSON file in the writable directory by flush(), atomically.
// A missing or damaged file reads as an empty store, and so does one that cannot be read; the
// records it may hold are never lost for that (RecordFile):
// - a file that is there but cannot be read (permissions, an I/O error) is left alone: flush()
//   refuses to write over it until the store is reloaded;
// - a damaged file (read, but not a JSON object) is copied to "settings.json.damaged-<time>"
//   beside it before the first flush replaces it; one over the record file limit is renamed so.
// The store never holds what its reader would refuse: a value that is not finite, or one that
// would make the file larger than the limit, is refused with a warning, and the key keeps its value.
class SettingsStore {
  public:
    static SettingsStore& shared();
    static constexpr const char* kFileName = "settings.json";

    int getIntegerForKey(const std::string& key, int defaultValue = 0);
    float getFloatForKey(const std::string& key, float defaultValue = 0.0f);
    bool getBoolForKey(const std::string& key, bool defaultValue = false);
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "");

    void setIntegerForKey(const std::string& key, int value);
    // Infinity and NaN are refused (JSON has no way to write them).
    void setFloatForKey(const std::string& key, float value);
    void setBoolForKey(const std::string& key, bool value);
    void setStringForKey(const std::string& key, const std::string& value);

    bool hasKey(const std::string& key);
    void removeKey(const std::string& key);

    // Writes the store to disk. False when the file could not be written (the old one stays),
    // when it exists but could not be read, or when a damaged file could not be copied first.
    bool flush();

    // Forgets what is in memory; the next read loads the file again (after the writable directory
    // changed, or in tests).
    void reload();
    std::string filePath() const;
    // Where this store kept the copy of a damaged file; empty when it made none since loading.
    const std::string& damagedCopyPath() const { return file_.setAsidePath(); }

    // Parses a settings file's text; anything but a JSON object (including nesting too deep to
    // read) gives an empty store. Never throws.
    static Json::Value parse(const std::string& text);
    // True when the text is a settings file as flush() writes it: a JSON object. Any other
    // non-empty text is a damaged file.
    static bool isIntact(const std::string& text);

  private:
    SettingsStore();
    const Json::Value* find(const std::string& key);
    void ensureLoaded();

    // Sets the key unless the file would then be larger than its reader takes.
    void store(const std::string& key, Json::Value value);
    std::string serialized() const;

    Json::Value values_{Json::objectValue};
    bool loaded_ = false;
    RecordFile file_;
};

}  // namespace engine
