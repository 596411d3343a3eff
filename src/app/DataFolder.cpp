/*
 * Prepares the folders a run needs: the asset folders it reads from and the one data folder it
 * writes to. Both set-up functions pass their result to the shared FileUtils, which the rest of
 * the program reads. The data folder is created, checked for privacy and locked in that order, and
 * only then cleaned of old temporary files.
 */
#include "app/DataFolder.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/AssetFolders.h"
#include "app/CommandLine.h"
#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/FolderLock.h"

namespace numora {

namespace fs = std::filesystem;

namespace {

// Every asset folder holds the font; a folder without it is not one.
constexpr const char* kAssetMarker = "Helvetica_Neue_Bold.fnt";

}  // namespace

bool setUpAssetPaths(const Options& options, const std::string& builtIn) {
    std::error_code ec;
    // This link names the running binary. When it cannot be read, the empty program folder makes
    // findAssetFolders skip the installed copies and go on with the given and built-in folders.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    AssetFolders folders = findAssetFolders(options.assetsDir, builtIn,
                                            ec ? std::string() : exe.parent_path().string(), kAssetMarker);
    if (!folders.error.empty()) {
        std::fprintf(stderr, "numora: %s\n", folders.error.c_str());
        return false;
    }
    engine::FileUtils::shared().setAssetSearchPaths(folders.searched);
    for (const auto& folder : folders.searched) ENGINE_LOG("main", "asset folder %s", folder.c_str());
    return true;
}

// The lock belongs to the caller because the hold has to outlast this function.
bool setUpWritableDir(const Options& options, engine::FolderLock& lock) {
    auto& files = engine::FileUtils::shared();
    if (!options.dataDir.empty()) files.setWritablePath(options.dataDir);
    std::string dir = files.getWritablePath();
    if (!files.createDirectory(dir)) {
        std::fprintf(stderr, "numora: cannot create the data folder %s\n", dir.c_str());
        return false;
    }
    std::string why;
    if (!files.isPrivateDirectory(dir, &why)) {
        std::fprintf(stderr, "numora: refusing the data folder %s: %s\n", dir.c_str(), why.c_str());
        return false;
    }
    switch (lock.lock(dir)) {
        case engine::FolderLock::Result::LOCKED:
            break;
        case engine::FolderLock::Result::HELD:
            std::fprintf(stderr, "numora: the game is already running with the data folder %s\n",
                         dir.c_str());
            return false;
        case engine::FolderLock::Result::FAILED:
            std::fprintf(stderr, "numora: cannot lock the data folder %s\n", dir.c_str());
            return false;
    }
    // Nobody else writes here now, so a temporary file left in the folder is a killed write's.
    files.removeStaleTemporaries(dir);
    ENGINE_LOG("main", "data folder %s", dir.c_str());
    return true;
}

bool holdsPlayersFiles(const std::string& dir, std::string& found) {
    std::error_code ec;
    // A folder that does not exist yet sets ec and gives false, the same answer as an empty one;
    // found is then left as it was.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Locking a new folder leaves this file in it, which must not make the folder count as
        // used.
        if (name == engine::FolderLock::kFileName) continue;
        found = name;
        return true;
    }
    return false;
}

}  // namespace numora
