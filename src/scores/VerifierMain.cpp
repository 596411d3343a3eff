// numora-verify: the scores service's worker process. It reads games, one JSON line each, on
// standard input and answers each with one verdict line, replaying every part headless with the
// game's own code. One game at a time: the engine is made of singletons, so the service runs
// several of these processes side by side rather than threads in one.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/AssetFolders.h"
#include "app/ScratchFolder.h"
#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/FolderLock.h"
#include "scores/GameVerifier.h"
#include "scores/VerifyJob.h"

#ifndef NUMORA_BUILD_ASSETS_DIR
#define NUMORA_BUILD_ASSETS_DIR ""
#endif

namespace fs = std::filesystem;

namespace {
constexpr const char* kScratchPrefix = "numora-verify-";
}

int main(int argc, char** argv) {
    std::string assetsDir;
    std::string scratchDir;  // empty: in memory where the system has it, else the temporary folder
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--assets-dir" && i + 1 < argc) {
            assetsDir = argv[++i];
        } else if (arg == "--scratch-dir" && i + 1 < argc && argv[i + 1][0] != '\0') {
            scratchDir = argv[++i];
        } else if (arg == "--version") {
            std::printf("numora-verify %s\n", NUMORA_VERSION);
            return 0;
        } else {
            std::fprintf(stderr,
                         "usage: numora-verify [--assets-dir DIR] [--scratch-dir DIR] < jobs > verdicts\n");
            return 2;
        }
    }
    // Verdicts go on the first standard output; anything the game itself prints (a leaderboard it
    // opens) goes to standard error, so it cannot break a verdict line.
    const int answerFd = dup(STDOUT_FILENO);
    if (answerFd < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 1;
    std::FILE* answers = fdopen(answerFd, "w");
    if (!answers) return 1;

    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    numora::AssetFolders folders =
        numora::findAssetFolders(assetsDir, NUMORA_BUILD_ASSETS_DIR,
                                 ec ? std::string() : exe.parent_path().string(), "Helvetica_Neue_Bold.fnt");
    if (!folders.error.empty()) {
        std::fprintf(stderr, "numora-verify: %s\n", folders.error.c_str());
        return 1;
    }
    auto& files = engine::FileUtils::shared();
    files.setAssetSearchPaths(folders.searched);
    // The scratch folder is thrown away: no need to wait for the disk.
    files.setDurableWrites(false);
    engine::Log::setEnabled(false);

    // Each game is replayed in a folder of its own under this one, which goes at the end of the
    // input. A worker the service had to kill (a game past its time) cannot remove its own: the
    // next worker to start sweeps those that no live worker holds.
    const std::vector<std::string> parents =
        scratchDir.empty() ? numora::ScratchFolder::parents() : std::vector<std::string>{scratchDir};
    for (const std::string& parent : parents) numora::ScratchFolder::removeStale(parent, 10, kScratchPrefix);
    numora::ScratchFolder scratch(kScratchPrefix);
    engine::FolderLock held;
    if (!(scratchDir.empty() ? scratch.make() : scratch.makeIn(scratchDir)) ||
        held.lock(scratch.path()) != engine::FolderLock::Result::LOCKED) {
        if (scratchDir.empty())
            std::fprintf(stderr,
                         "numora-verify: cannot make a scratch folder in /dev/shm or the temporary folder\n");
        else
            std::fprintf(
                stderr,
                "numora-verify: cannot make a scratch folder in %s (not a folder this user can write)\n",
                scratchDir.c_str());
        return 1;
    }
    const fs::path scratchRoot = scratch.path();

    std::string line;
    uint64_t jobNumber = 0;
    while (std::getline(std::cin, line)) {
        numora::scores::VerifyJob job;
        numora::scores::Verdict verdict;
        std::string error;
        if (!job.parseLine(line, error)) {
            verdict.code = "bad_job";
            verdict.reason = error;
        } else {
            const fs::path dir = scratchRoot / std::to_string(++jobNumber);
            if (!fs::create_directories(dir, ec) || ec) {
                // No room to replay it in (a full /dev/shm, say): the server's trouble, never the
                // player's, so not a verdict on the game.
                verdict.code = "verifier_failed";
                verdict.reason = "the server could not make a folder to replay the game in";
            } else {
                verdict = numora::scores::verifyGame(job.seed, job.parts, job.score, job.highest,
                                                     NUMORA_VERSION, dir.string() + "/");
            }
            fs::remove_all(dir, ec);
        }
        const std::string out = numora::scores::verdictToLine(verdict);
        std::fputs(out.c_str(), answers);
        std::fputc('\n', answers);
        std::fflush(answers);
    }
    held.unlock();
    return 0;  // the scratch folder goes with `scratch`
}
