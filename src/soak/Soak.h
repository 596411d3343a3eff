#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace numora {

// Many games played by the bot headless, one after the other on one data folder, with every
// settled board checked (BoardInvariants, and each merge's k·n² added to the score). Every
// `restartEvery` moves the program is closed and started again, and the restored board must be
// the one it left (the saved game's round trip). Each start of the program is recorded; the
// first broken rule stops the soak and writes that start's recording, which replays up to it.
struct SoakOptions {
    int games = 100;
    uint64_t seed = 1;  // game starts use seed, seed + 1, ...
    int width = 405;
    int height = 720;
    int restartEvery = 40;
    std::string failureFile = "numora-soak-failure.rec";
    std::string program;  // version written into recordings
};

struct SoakResult {
    int games = 0;
    int reached11 = 0;
    std::vector<int> scores;
    uint64_t frames = 0;
    int moves = 0;
    int restarts = 0;
    double seconds = 0.0;
    // Resident memory (MB) after each tenth of the games: a leak shows as a climb.
    std::vector<std::pair<int, double>> residentMb;
    std::string failure;  // empty: every rule held
};

SoakResult runSoak(const SoakOptions& options);
// Games per second, the share reaching 11 and the score distribution, a few lines.
void printSoakResult(const SoakResult& result, std::FILE* out);

}  // namespace numora
