// Scratch folders: made in a parent that takes them, gone with the object, swept at a later start
// when a crashed run left one; and the handler's own removal, which allocates nothing.
#include "app/ScratchFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "app/StopSignals.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/FolderLock.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using numora::ScratchFolder;

// A folder under `parent` named as a scratch folder, with a lock file `ageSeconds` old (none when
// negative) and a file in a subfolder.
std::string plantRun(const std::string& parent, int ageSeconds) {
    std::string pattern = parent + ScratchFolder::kPrefix + "XXXXXX";
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern + "/";
    auto& files = engine::FileUtils::shared();
    EXPECT_TRUE(files.createDirectory(folder + "exports"));
    EXPECT_TRUE(files.writeStringToFile("x", folder + "exports/nmr_screenshot.png"));
    EXPECT_TRUE(files.writeStringToFile("{}", folder + "settings.json"));
    if (ageSeconds >= 0) {
        EXPECT_TRUE(files.writeStringToFile("", folder + engine::FolderLock::kFileName));
        const std::string lock = folder + engine::FolderLock::kFileName;
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - ageSeconds;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        EXPECT_EQ(::utimensat(AT_FDCWD, lock.c_str(), times, 0), 0);
    }
    return folder;
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

TEST(ScratchFolder, IsMadeAndGoesWithTheObject) {
    std::string path;
    {
        ScratchFolder scratch;
        ASSERT_TRUE(scratch.make());
        path = scratch.path();
        EXPECT_EQ(path.back(), '/');
        EXPECT_NE(path.find(ScratchFolder::kPrefix), std::string::npos);
        ASSERT_TRUE(engine::FileUtils::shared().writeStringToFile("{}", path + "savedata.json"));
    }
    EXPECT_FALSE(exists(path));
}

TEST(ScratchFolder, OnlyFoldersNoRunHoldsAreSwept) {
    testsupport::TempDir parent;
    const std::string crashed = plantRun(parent.path(), 3600);
    const std::string starting = plantRun(parent.path(), 0);  // its run is taking the lock now
    const std::string running = plantRun(parent.path(), 3600);
    const std::string noLockYet = plantRun(parent.path(), -1);
    engine::FolderLock held;
    ASSERT_EQ(held.lock(running), engine::FolderLock::Result::LOCKED);
    // Not ours to judge: named otherwise.
    ASSERT_TRUE(engine::FileUtils::shared().createDirectory(parent.path() + "numora-test-abcdef"));

    EXPECT_EQ(ScratchFolder::removeStale(parent.path()), 1);
    EXPECT_FALSE(exists(crashed));
    EXPECT_TRUE(exists(starting + "settings.json"));
    EXPECT_TRUE(exists(running + "settings.json"));
    EXPECT_TRUE(exists(noLockYet + "settings.json"));
    EXPECT_TRUE(exists(parent.path() + "numora-test-abcdef"));

    // Once its run has ended, the held one goes too.
    held.unlock();
    EXPECT_EQ(ScratchFolder::removeStale(parent.path()), 1);
    EXPECT_FALSE(exists(running));
}

TEST(ScratchFolder, TheSignalHandlersRemovalTakesEverything) {
    testsupport::TempDir parent;
    const std::string folder = parent.path() + "run/";
    auto& files = engine::FileUtils::shared();
    ASSERT_TRUE(files.createDirectory(folder + "exports/deeper"));
    // More entries than one read of the folder returns.
    for (int i = 0; i < 600; ++i)
        ASSERT_TRUE(files.writeStringToFile("x", folder + "file-with-a-long-name-" + std::to_string(i)));
    ASSERT_TRUE(files.writeStringToFile("x", folder + "exports/deeper/picture.png"));
    ASSERT_EQ(::symlink(parent.path().c_str(), (folder + "link").c_str()), 0);
    ASSERT_TRUE(files.writeStringToFile("kept", parent.path() + "outside"));

    EXPECT_TRUE(numora::StopSignals::removeTreeSignalSafe(folder.c_str()));
    EXPECT_FALSE(exists(folder));
    // A link inside is removed, never followed.
    EXPECT_EQ(files.getStringFromFile(parent.path() + "outside"), "kept");
    EXPECT_TRUE(numora::StopSignals::removeTreeSignalSafe(folder.c_str()));  // gone already
}

}  // namespace
