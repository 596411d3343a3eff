// A bot game recorded by the program, replayed by the program: the same messages to the native
// side, byte for byte, and the same final board; a recording that no longer matches says so.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using e2e::readFile;
using e2e::run;

TEST(Replay, ABotGameReplaysFrameForFrame) {
    testsupport::TempDir dir;
    const std::string d = dir.path();
    // Long enough for the tutorial, a real game and its end: the bot plays fast headless.
    ASSERT_EQ(run("--headless --autoplay --frames 20000 --seed 77 --window 540x960 --data-dir " + d +
                  "play/ --record " + d + "game.rec --bridge-log " + d + "recorded.log"),
              0);
    std::string recorded = readFile(d + "recorded.log");
    ASSERT_NE(recorded.find("submitScoreReceiver"), std::string::npos) << "the bot did not finish a game";

    std::string out;
    ASSERT_EQ(run("--headless --replay " + d + "game.rec --bridge-log " + d + "replayed.log", &out), 0)
        << out;
    EXPECT_NE(out.find("every check matches"), std::string::npos) << out;
    EXPECT_EQ(readFile(d + "replayed.log"), recorded);

    // The final board: the replay's own recording ends on the same check as the original.
    ASSERT_EQ(run("--headless --replay " + d + "game.rec --data-dir " + d + "again/"), 0);
    EXPECT_EQ(readFile(d + "again/savedata.json"), readFile(d + "play/savedata.json"));

    // A game that went otherwise (here: one check changed, as a newer program would compute it).
    std::string text = readFile(d + "game.rec");
    const auto at = text.find("\ncheck ");
    ASSERT_NE(at, std::string::npos);
    const auto hash = text.find(' ', at + 7) + 1;
    text[hash] = text[hash] == '0' ? '1' : '0';
    std::ofstream(d + "changed.rec", std::ios::binary) << text;
    ASSERT_EQ(run("--headless --replay " + d + "changed.rec", &out), 3) << out;
    EXPECT_NE(out.find("no longer matches the recording at frame"), std::string::npos) << out;
    EXPECT_NE(out.find("recorded by numora"), std::string::npos) << out;
}

}  // namespace
