// Writers killed at random while they save: every file must always hold one complete version.
// Label "soak": hundreds of rounds take some seconds, so the default run leaves it out.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/storage/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "support/TempDir.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 300;

// A version's text: its length and bytes follow from the writer and the version, so a torn or
// mixed file cannot pass for one.
std::string payload(int writer, int version) {
    std::size_t length = 64 + static_cast<std::size_t>(version * 7919 + writer * 104729) % 6000;
    std::string text(length, ' ');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>('a' + (i * 31 + version + writer) % 26);
    return text;
}

std::string savedGame(int writer, int version) {
    return "writer " + std::to_string(writer) + " version " + std::to_string(version) + "\n" +
           payload(writer, version) + "\nend\n";
}

[[noreturn]] void writeUntilKilled(const std::string& folder, int writer) {
    ::alarm(20);  // never outlive a test that failed to kill us
    FileUtils::shared().setWritablePath(folder);
    SettingsStore& store = SettingsStore::shared();
    store.reload();
    for (int version = 1;; ++version) {
        store.setIntegerForKey("writer", writer);
        store.setIntegerForKey("version", version);
        store.setStringForKey("payload", payload(writer, version));
        store.flush();
        FileUtils::shared().writeStringAtomically(savedGame(writer, version), folder + "savedata.json");
    }
}

// "" when the settings file holds one complete version (or is not there yet), else what is wrong.
std::string checkSettings(const std::string& folder, int& version) {
    std::string text;
    if (FileUtils::shared().readFile(folder + "settings.json", text) == FileUtils::ReadStatus::MISSING)
        return "";
    Json::Value root = SettingsStore::parse(text);
    if (!root.isMember("writer") || !root.isMember("version") || !root.isMember("payload"))
        return "settings.json is not a complete version: " + text.substr(0, 80);
    version = root["version"].asInt();
    if (root["payload"].asString() != payload(root["writer"].asInt(), version))
        return "settings.json mixes versions";
    return "";
}

std::string checkSavedGame(const std::string& folder) {
    std::string text;
    if (FileUtils::shared().readFile(folder + "savedata.json", text) == FileUtils::ReadStatus::MISSING)
        return "";
    int writer = 0, version = 0;
    if (std::sscanf(text.c_str(), "writer %d version %d", &writer, &version) != 2 ||
        text != savedGame(writer, version))
        return "savedata.json is not a complete version (" + std::to_string(text.size()) + " bytes)";
    return "";
}

}  // namespace

TEST(AtomicWriteSoak, KilledWritersLeaveOnlyCompleteVersions) {
    testsupport::TempDir dir;
    std::mt19937 random(20240611);
    int roundsWithData = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Alternately one writer, and two writing the same files at once.
        const int writers = round % 2 == 0 ? 1 : 2;
        std::vector<pid_t> pids;
        for (int w = 0; w < writers; ++w) {
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) writeUntilKilled(dir.path(), w + 1);
            pids.push_back(pid);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % 15000));
        for (pid_t pid : pids) ::kill(pid, SIGKILL);
        for (pid_t pid : pids) ::waitpid(pid, nullptr, 0);

        int version = 0;
        std::string problem = checkSettings(dir.path(), version);
        ASSERT_EQ(problem, "");
        problem = checkSavedGame(dir.path());
        ASSERT_EQ(problem, "");
        if (version > 0) ++roundsWithData;
        // What a kill left behind is cleaned as the program does at start, and only that.
        FileUtils::shared().removeStaleTemporaries(dir.path());
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            std::string name = entry.path().filename().string();
            ASSERT_TRUE(name == "settings.json" || name == "savedata.json") << name;
        }
    }
    EXPECT_GT(roundsWithData, kRounds / 2) << "the writers hardly wrote anything";
}
