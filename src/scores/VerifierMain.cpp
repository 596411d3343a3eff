// numora-verify: the scores service's worker process. It reads games, one JSON line each, on
// standard input and answers each with one verdict line, replaying every part headless with the
// game's own code. One game at a time: the engine is made of singletons, so the service runs
// several of these processes side by side rather than threads in one.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/AssetFolders.h"
#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "scores/GameVerifier.h"
#include "scores/VerifyJob.h"

#ifndef NUMORA_BUILD_ASSETS_DIR
#define NUMORA_BUILD_ASSETS_DIR ""
#endif

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    std::string assetsDir;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--assets-dir" && i + 1 < argc) {
            assetsDir = argv[++i];
        } else if (arg == "--version") {
            std::printf("numora-verify %s\n", NUMORA_VERSION);
            return 0;
        } else {
            std::fprintf(stderr, "usage: numora-verify [--assets-dir DIR] < jobs > verdicts\n");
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

    std::string pattern = (fs::temp_directory_path(ec) / "numora-verify-XXXXXX").string();
    if (fs::is_directory("/dev/shm", ec)) pattern = "/dev/shm/numora-verify-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "numora-verify: cannot make a scratch folder\n");
        return 1;
    }
    const fs::path scratchRoot = pattern;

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
            fs::create_directories(dir, ec);
            verdict = numora::scores::verifyGame(job.seed, job.parts, job.score, job.highest, NUMORA_VERSION,
                                                 dir.string() + "/");
            fs::remove_all(dir, ec);
        }
        const std::string out = numora::scores::verdictToLine(verdict);
        std::fputs(out.c_str(), answers);
        std::fputc('\n', answers);
        std::fflush(answers);
    }
    fs::remove_all(scratchRoot, ec);
    return 0;
}
