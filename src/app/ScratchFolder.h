#pragma once

#include <string>
#include <utility>
#include <vector>

namespace numora {

// A data folder of the run's own ("numora-run-" and six letters or digits), for a replay or a soak
// that must not touch the player's: in memory (/dev/shm) where the system has that, since a soak
// saves after every move and waiting for a disk to sync files that are thrown away was most of
// its time; else in the temporary folder. It goes when the object does, and with the program when
// a stop signal ends it (StopSignals). One left by a crash is swept at a later start.
// The scores service's replay workers keep theirs the same way, under a prefix of their own.
class ScratchFolder {
  public:
    static constexpr const char* kPrefix = "numora-run-";

    explicit ScratchFolder(std::string prefix = kPrefix) : prefix_(std::move(prefix)) {}
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // In the first of parents() that takes one; false when none would.
    bool make();
    // In `parent` alone.
    bool makeIn(const std::string& parent);
    // Ends with '/'; empty before make().
    const std::string& path() const { return path_; }

    // The parents scratch folders are made in, in order of preference.
    static std::vector<std::string> parents();
    // Removes the scratch folders of this user under `parent` that no run holds: their lock
    // (numora.lock) is free and older than `minAgeSeconds` (so a folder whose run is just
    // starting is left alone), or, without a lock file, the folder is older than an hour.
    // Returns how many went.
    static int removeStale(const std::string& parent, int minAgeSeconds = 10,
                           const std::string& prefix = kPrefix);

  private:
    std::string prefix_;
    std::string path_;
};

}  // namespace numora
