#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

// Files, the writable directory and asset lookup.
class FileUtils {
  public:
    static FileUtils& shared();

    // The folder the game may write to; always ends with '/'. Defaults to the per-user data folder
    // (set by the platform at start-up, or $XDG_DATA_HOME/numora/ when nothing set it).
    std::string getWritablePath() const;
    // Overrides the writable directory (command line, tests). A trailing '/' is added if missing.
    void setWritablePath(const std::string& path);

    bool isFileExist(const std::string& path) const;
    bool isDirectoryExist(const std::string& path) const;
    // Creates the folder and any missing parents. True if it exists afterwards.
    bool createDirectory(const std::string& path) const;
    bool removeFile(const std::string& path) const;

    // Whole file as bytes; empty when the file is missing or unreadable.
    std::string getStringFromFile(const std::string& path) const;
    // Replaces the file's content. False when it cannot be written.
    bool writeStringToFile(const std::string& content, const std::string& path) const;
    // Writes a temporary file beside `path`, flushes it to disk and renames it over `path`, so a
    // crash leaves either the old or the new content, never a mix. False on any failure; the old
    // file is then untouched.
    bool writeStringAtomically(const std::string& content, const std::string& path) const;

    // Asset lookup: folders searched in order for a relative file name.
    void setAssetSearchPaths(std::vector<std::string> paths);
    void addAssetSearchPath(const std::string& path);
    const std::vector<std::string>& getAssetSearchPaths() const { return assetPaths_; }
    // Full path of an asset, or the empty string when no search folder has it. Absolute paths
    // are returned as they are if the file exists.
    std::string fullPathForFilename(const std::string& filename) const;

    // Runs after a file was written, replaced or removed through this class, with its path; not
    // after a failed write. The browser build copies its data folder to persistent storage then.
    using WriteObserver = std::function<void(const std::string& path)>;
    void setWriteObserver(WriteObserver observer) { writeObserver_ = std::move(observer); }

    // Test hook: runs between writing the temporary file and renaming it. Returning false stops
    // the write there, as a crash at that moment would.
    using AtomicWriteHook = std::function<bool(const std::string& tempPath)>;
    void setAtomicWriteHookForTesting(AtomicWriteHook hook) { atomicHook_ = std::move(hook); }

  private:
    FileUtils();
    std::string writablePath_;
    std::vector<std::string> assetPaths_;
    AtomicWriteHook atomicHook_;
    WriteObserver writeObserver_;

    void notifyWritten(const std::string& path) const {
        if (writeObserver_) writeObserver_(path);
    }
};

}  // namespace engine
