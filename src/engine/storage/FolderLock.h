#pragma once

#include <string>

namespace engine {

// Exclusive hold on a folder for as long as the object lives: one process at a time may keep its
// files there. Taken with an advisory lock on a file in the folder, which the system releases when
// the process ends, however it ends, so a crash never leaves the folder locked.
class FolderLock {
  public:
    static constexpr const char* kFileName = "numora.lock";

    enum class Result {
        LOCKED,  // the folder is ours
        HELD,    // another process holds it
        FAILED,  // the lock file could not be made or locked
    };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Tries once, without waiting. `folder` ends with '/' or not.
    Result lock(const std::string& folder);
    void unlock();
    bool isLocked() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace engine
