/*
 * Keeps a run's throwaway data folder for the life of one object, and sweeps up those that earlier
 * runs left. The path is also registered with StopSignals, so the signal handler can delete the
 * folder when it ends the program itself. StopSignals holds a single path, so the folder made last
 * is the one registered.
 */
#include "app/ScratchFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "app/StopSignals.h"
#include "engine/base/Log.h"
#include "engine/storage/FolderLock.h"

namespace numora {

namespace fs = std::filesystem;

ScratchFolder::~ScratchFolder() {
    if (path_.empty()) return;
    // Withdrawn first, so the handler does not start on a tree that is being deleted here.
    StopSignals::setScratchFolder({});
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::vector<std::string> ScratchFolder::parents() {
    std::vector<std::string> out = {"/dev/shm"};
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    // With TMPDIR set to /dev/shm, the same parent would be listed twice.
    if (!ec && !temp.empty() && temp != "/dev/shm") out.push_back(temp.string());
    return out;
}

bool ScratchFolder::make() {
    for (const std::string& parent : parents())
        if (makeIn(parent)) return true;
    return false;
}

bool ScratchFolder::makeIn(const std::string& parent) {
    std::error_code ec;
    if (!fs::is_directory(parent, ec) || ::access(parent.c_str(), W_OK) != 0) return false;
    std::string pattern = (fs::path(parent) / (prefix_ + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return false;
    // mkdtemp has replaced the six X's in place, so pattern now holds the real name.
    path_ = pattern + "/";
    StopSignals::setScratchFolder(path_);
    return true;
}

int ScratchFolder::removeStale(const std::string& parent, int minAgeSeconds, const std::string& prefix) {
    int removed = 0;
    const std::time_t now = std::time(nullptr);
    std::error_code ec;
    // A missing or unreadable parent sets ec and ends the loop without an error to the caller.
    for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Six is the length of mkdtemp's suffix: "numora-run-" has 11 characters, so only
        // 17-character names pass.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string folder = it->path().string() + "/";
        // The slash is cut off because with it lstat would follow a symbolic link.
        struct stat st {};
        // Never through a link, and only this user's.
        if (::lstat(folder.substr(0, folder.size() - 1).c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        struct stat lockStat {};
        const std::string lockPath = folder + engine::FolderLock::kFileName;
        if (::lstat(lockPath.c_str(), &lockStat) == 0) {
            // With a minimum of 10, a lock file modified 4 seconds ago spares the folder.
            if (now - lockStat.st_mtime < minAgeSeconds) continue;
        } else if (now - st.st_mtime < 3600) {
            continue;
        }
        engine::FolderLock lock;
        if (lock.lock(folder) != engine::FolderLock::Result::LOCKED) continue;  // its run is alive
        std::error_code removeError;
        fs::remove_all(folder, removeError);
        if (!removeError) {
            ++removed;
            ENGINE_LOG("main", "removed the stale scratch folder %s", folder.c_str());
        }
    }
    return removed;
}

}  // namespace numora
