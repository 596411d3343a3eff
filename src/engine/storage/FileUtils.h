#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// Files, the writable directory and asset lookup.
class FileUtils {
  public:
    static FileUtils& shared();

    // What reading a whole file found.
    enum class ReadStatus {
        OK,          // read in full (possibly empty)
        MISSING,     // nothing, or no regular file, at the path
        UNREADABLE,  // a file is there but could not be read (permissions, an I/O error)
        TOO_LARGE,   // the file holds more than the reader's limit; nothing of it is kept
    };

    // Limits for what the game reads back: its own small records, and run files (recordings,
    // scripts) that a player or a tool hands it. A file past its limit is refused, not read.
    static constexpr std::size_t kRecordFileLimit = std::size_t{1} << 20;    // 1 MiB
    static constexpr std::size_t kRunFileLimit = std::size_t{64} << 20;      // 64 MiB

    // The folder the game may write to; always ends with '/'. Defaults to the per-user data folder:
    // $XDG_DATA_HOME/numora/, else $HOME/.local/share/numora/, else the home folder of the user
    // account; relative variables are ignored. Never a folder shared between users.
    std::string getWritablePath() const;
    // Overrides the writable directory (command line, tests). A trailing '/' is added if missing.
    void setWritablePath(const std::string& path);

    bool isFileExist(const std::string& path) const;
    bool isDirectoryExist(const std::string& path) const;
    // Creates the folder and any missing parents. True if it exists afterwards.
    bool createDirectory(const std::string& path) const;
    bool removeFile(const std::string& path) const;
    // True when the folder exists, belongs to this user and no other user may write in it, so
    // nobody else can plant or replace files there. Otherwise false, with the reason in `why`.
    bool isPrivateDirectory(const std::string& path, std::string* why = nullptr) const;

    // Whole file as bytes; empty when the file is missing or unreadable.
    std::string getStringFromFile(const std::string& path) const;
    // Whole file into `out` (emptied unless the result is OK), telling a missing file from one that
    // is there but cannot be read (errno then says why). More than `maxBytes` bytes is TOO_LARGE;
    // the read stops there, so a huge file costs no more memory than the limit.
    ReadStatus readFile(const std::string& path, std::string& out,
                        std::size_t maxBytes = static_cast<std::size_t>(-1)) const;
    // Replaces the file's content. False when it cannot be written.
    bool writeStringToFile(const std::string& content, const std::string& path) const;
    // Writes a temporary file beside `path`, flushes it to disk and renames it over `path`, so a
    // crash leaves either the old or the new content, never a mix. The temporary has a name of its
    // own ("<path>.tmp-" and six letters or digits), made exclusively and never through a link, so
    // two writers or a planted file cannot meet it. False on any failure, with errno saying why
    // (ENOSPC for a full disk); the old file is then untouched.
    bool writeStringAtomically(const std::string& content, const std::string& path) const;
    // Renames a file within its folder's file system, never over an existing file and never
    // copying its bytes, so it costs nothing however large the file is. False when it cannot.
    bool moveFile(const std::string& from, const std::string& to) const;
    // Removes the temporaries a killed writer left in the folder and its subfolders (regular files
    // and links named like writeStringAtomically's, or "<name>.tmp" of earlier versions). Only safe
    // while no other process writes there. Returns how many were removed.
    int removeStaleTemporaries(const std::string& folder) const;

    // With durable writes off, writeStringAtomically skips flushing to disk: still atomic for
    // every reader, but not across a power cut. For fuzzing, which writes thousands of files a second.
    void setDurableWrites(bool durable) { durable_ = durable; }

    // Asset lookup: folders searched in order for a relative file name. An empty folder name is
    // ignored (it would mean the root folder).
    void setAssetSearchPaths(std::vector<std::string> paths);
    void addAssetSearchPath(const std::string& path);
    const std::vector<std::string>& getAssetSearchPaths() const { return assetPaths_; }
    // Full path of an asset, or the empty string when no search folder has it: a relative name is
    // never looked up in the working directory. Absolute paths are returned as they are if the
    // file exists.
    std::string fullPathForFilename(const std::string& filename) const;

    // Runs after a file was written, replaced or removed through this class, with its path; not
    // after a failed write. The browser build copies its data folder to persistent storage then.
    using WriteObserver = std::function<void(const std::string& path)>;
    void setWriteObserver(WriteObserver observer) { writeObserver_ = std::move(observer); }

    // Test hook: told the path of every readFile (and getStringFromFile), before it reads, so a
    // test can count how often a file is read.
    using ReadObserver = std::function<void(const std::string& path)>;
    void setReadObserverForTesting(ReadObserver observer) { readObserver_ = std::move(observer); }

    // Test hook: runs between writing the temporary file and renaming it. Returning false stops
    // the write there, as a crash at that moment would.
    using AtomicWriteHook = std::function<bool(const std::string& tempPath)>;
    void setAtomicWriteHookForTesting(AtomicWriteHook hook) { atomicHook_ = std::move(hook); }
    // Test hook: while not 0, every writeStringAtomically fails as writing its temporary would on
    // a full disk or a failing device, with this errno (ENOSPC, EIO...), and leaves nothing behind.
    // Works whoever runs the tests, root included, where a read-only folder does not stop writes.
    void setWriteFaultForTesting(int error) { writeFault_ = error; }

  private:
    FileUtils();
    std::string writablePath_;
    std::vector<std::string> assetPaths_;
    AtomicWriteHook atomicHook_;
    int writeFault_ = 0;
    bool durable_ = true;
    WriteObserver writeObserver_;
    ReadObserver readObserver_;

    void notifyWritten(const std::string& path) const {
        if (writeObserver_) writeObserver_(path);
    }
};

}  // namespace engine
