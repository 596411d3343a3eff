// The replay workers' scratch folders, with the real numora-verify: none is left behind by a pool
// that closes, and one left by a worker that was killed is swept by the next worker to start.
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestScratch.h"
#include "scores/VerifierPool.h"

namespace {

namespace fs = std::filesystem;
using numora::scores::VerifierPool;
using numora::scores::VerifyJob;

std::vector<std::string> folderNames(const std::string& parent) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(parent))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

VerifierPool::Options poolIn(const std::string& scratch, int workers) {
    VerifierPool::Options options;
    options.program = NUMORA_VERIFY;
    options.workers = workers;
    options.timeLimit = std::chrono::seconds(20);
    options.scratchDir = scratch;
    return options;
}

// The workers start on their own time: waits until `parent` holds `count` live workers' folders
// (each with its lock file; `other` not counted), ten seconds at most, and returns the folder's names.
std::vector<std::string> waitForWorkers(const std::string& parent, std::size_t count,
                                        const std::string& other = {}) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        std::size_t live = 0;
        for (const auto& name : folderNames(parent))
            if (name != other && name.rfind("numora-verify-", 0) == 0 &&
                fs::exists(fs::path(parent) / name / "numora.lock"))
                ++live;
        if (live >= count || std::chrono::steady_clock::now() > deadline) return folderNames(parent);
        usleep(5000);
    }
}

// A game with no parts: refused by the replay, which proves a worker read it and answered.
void askOnce(VerifierPool& pool) {
    VerifyJob job;
    job.seed = 7;
    const auto verdict = pool.verify(job);
    EXPECT_NE(verdict.code, "verifier_failed") << verdict.reason;
}

// A scratch folder of the test's own, and a pool of workers replaying in it.
class VerifierPoolScratch : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(scratch.path().empty()); }
    void startPool(int workers) {
        pool = std::make_unique<VerifierPool>(poolIn(scratch.path(), workers));
        std::string error;
        ASSERT_TRUE(pool->start(error)) << error;
    }

    scorestest::Scratch scratch;
    std::unique_ptr<VerifierPool> pool;
};

TEST_F(VerifierPoolScratch, AClosingPoolLeavesNoFolderBehind) {
    ASSERT_NO_FATAL_FAILURE(startPool(2));
    askOnce(*pool);
    // Each worker holds a folder of its own while it lives.
    const auto names = waitForWorkers(scratch.path(), 2);
    ASSERT_EQ(names.size(), 2u);
    for (const auto& name : names) EXPECT_EQ(name.rfind("numora-verify-", 0), 0u) << name;
    pool.reset();
    EXPECT_TRUE(folderNames(scratch.path()).empty()) << "a worker's scratch folder outlived the pool";
}

TEST_F(VerifierPoolScratch, AKilledWorkersFolderIsSweptAndLiveOnesAreKept) {
    // As a killed worker leaves it: its lock free, made a minute ago, a game's folder inside.
    const fs::path stale = fs::path(scratch.path()) / "numora-verify-dead01";
    fs::create_directories(stale / "3");
    std::ofstream(stale / "numora.lock").put('\n');
    std::ofstream(stale / "3" / "game.json") << "{}";
    const auto minuteAgo = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) - 60;
    const timeval times[2] = {{minuteAgo, 0}, {minuteAgo, 0}};
    ASSERT_EQ(utimes((stale / "numora.lock").c_str(), times), 0);
    // Not ours to touch: another program's folder, and a name that only starts alike.
    fs::create_directories(fs::path(scratch.path()) / "other-program");
    fs::create_directories(fs::path(scratch.path()) / "numora-verify-longer-name");

    ASSERT_NO_FATAL_FAILURE(startPool(3));
    askOnce(*pool);
    // Each worker sweeps before it makes its own folder: once any is there, the sweep has run.
    const auto names = waitForWorkers(scratch.path(), 3, stale.filename().string());
    EXPECT_EQ(std::count(names.begin(), names.end(), "numora-verify-dead01"), 0) << "the stale folder stayed";
    EXPECT_EQ(std::count(names.begin(), names.end(), "other-program"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "numora-verify-longer-name"), 1);
    // The three live workers' folders: none swept by another starting beside it.
    EXPECT_EQ(names.size(), 5u);
}

// A worker with no room to replay a game in says the server failed, never judging the game.
TEST_F(VerifierPoolScratch, NoRoomForAGameIsTheServersFailure) {
    ASSERT_NO_FATAL_FAILURE(startPool(1));
    const auto names = waitForWorkers(scratch.path(), 1);
    ASSERT_EQ(names.size(), 1u);
    // Where the worker's first game would be replayed: a file in the folder's place.
    std::ofstream(fs::path(scratch.path()) / names[0] / "1") << "in the way";
    VerifyJob job;
    job.seed = 7;
    job.score = 10;
    job.highest = 3;
    const auto verdict = pool->verify(job);
    EXPECT_FALSE(verdict.accepted);
    EXPECT_EQ(verdict.code, "verifier_failed") << verdict.reason;
    // The worker goes on with the next game.
    EXPECT_NE(pool->verify(job).code, "verifier_failed");
}

}  // namespace
