#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "engine/storage/FolderLock.h"
#include "support/TempDir.h"

using engine::FolderLock;

namespace {

// Runs `body` in a child process and returns its exit status.
template <typename Body>
int inChild(Body body) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(FolderLock, OneHolderAtATime) {
    testsupport::TempDir dir;
    FolderLock first, second;
    EXPECT_EQ(first.lock(dir.path()), FolderLock::Result::LOCKED);
    EXPECT_EQ(second.lock(dir.path()), FolderLock::Result::HELD);
    EXPECT_FALSE(second.isLocked());
    // Another process sees it held too, and may take it once it is given up.
    EXPECT_EQ(inChild([&] {
                  FolderLock other;
                  return other.lock(dir.path()) == FolderLock::Result::HELD ? 0 : 1;
              }),
              0);
    first.unlock();
    EXPECT_EQ(second.lock(dir.path()), FolderLock::Result::LOCKED);
}

TEST(FolderLock, AProcessThatDiesGivesTheFolderBack) {
    testsupport::TempDir dir;
    // The child takes the lock and ends without unlocking, as a killed game would.
    EXPECT_EQ(inChild([&] {
                  auto* lock = new FolderLock();  // never destroyed
                  return lock->lock(dir.path()) == FolderLock::Result::LOCKED ? 0 : 1;
              }),
              0);
    FolderLock lock;
    EXPECT_EQ(lock.lock(dir.path()), FolderLock::Result::LOCKED);
}

TEST(FolderLock, NoFolderOrAPlantedLinkIsAFailure) {
    testsupport::TempDir dir;
    FolderLock lock;
    EXPECT_EQ(lock.lock(dir.path() + "missing"), FolderLock::Result::FAILED);
    std::filesystem::create_symlink(dir.path() + "elsewhere", dir.path() + FolderLock::kFileName);
    EXPECT_EQ(lock.lock(dir.path()), FolderLock::Result::FAILED);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "elsewhere"));
}
