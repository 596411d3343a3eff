#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/storage/FileUtils.h"
#include "engine/storage/SettingsStore.h"

namespace testsupport {

// A fresh temporary folder, removed when the object goes away.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "numora-test-XXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        path_ = made ? std::string(made) + "/" : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Ends with '/'.
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Points the engine's writable directory at a fresh temporary folder and empties the settings
// store for the test's lifetime; the previous folder comes back afterwards, so these nest.
class ScopedWritableDir {
  public:
    ScopedWritableDir() : previous_(engine::FileUtils::shared().getWritablePath()) {
        engine::FileUtils::shared().setWritablePath(dir_.path());
        engine::SettingsStore::shared().reload();
    }
    ~ScopedWritableDir() {
        engine::FileUtils::shared().setAtomicWriteHookForTesting(nullptr);
        engine::FileUtils::shared().setWritablePath(previous_);
        engine::SettingsStore::shared().reload();
    }
    const std::string& path() const { return dir_.path(); }

  private:
    std::string previous_;
    TempDir dir_;
};

}  // namespace testsupport
