#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace numora {

// What the program was asked to do.
struct Options {
    std::string dataDir;    // writable folder; empty: the per-user data folder
    std::string assetsDir;  // searched before the built-in asset folders
    int windowWidth = 405;  // a 9:16 phone shape by default
    int windowHeight = 720;
    bool headless = false;
    int frames = 600;          // frames to run before exiting (headless default 600)
    bool framesGiven = false;  // a window runs until closed unless --frames is given
    std::string screenshot;    // headless: capture the last frame here
    std::string script;        // scripted input file (see app/InputScript.h)
    std::optional<uint64_t> seed;
    std::string bridgeLog;  // JSON lines of every message to the native side
    std::string scoresUrl;  // the world leaderboard's server; empty: the stored setting, if any
    std::string record;     // write a recording of the run here (a soak: of its failing game)
    std::string replay;     // play this recording back and check it
    bool autoplay = false;  // the bot plays (a demo in the window, the soak headless)
    bool fastBot = false;   // with --autoplay in the window: the bot at the soak's pace
    int games = 0;          // with --headless --autoplay: soak this many games
    bool verbose = false;
    bool help = false;
    bool version = false;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line was understood
};

ParseResult parseCommandLine(const std::vector<std::string>& args);
std::string usageText(const std::string& program);

}  // namespace numora
