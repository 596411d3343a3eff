// A short soak: bot games played by the program headless, every settled board checked, the
// program closed and restarted every 40 moves (the saved game must come back as it was left).
#include <gtest/gtest.h>

#include "e2e/ProgramRun.h"
#include "support/TempDir.h"

namespace {

using e2e::run;

TEST(Soak, AShortSoakKeepsEveryRule) {
    testsupport::TempDir dir;
    std::string out;
    const int status =
        run("--headless --autoplay --games 100 --seed 3 --record " + dir.path() + "failure.rec", &out);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("soak: 100 games"), std::string::npos) << out;
    EXPECT_NE(out.find("restarts"), std::string::npos) << out;
    EXPECT_NE(out.find("scores min"), std::string::npos) << out;
    EXPECT_NE(out.find("resident memory (games: MB) 10: "), std::string::npos) << out;
}

// The fixed-width design keeps the scene 320 points wide, so an 8192 x 64 window shows a strip
// 2.5 points high with the menu's buttons on top of each other: the bot must still find new game
// (not the leaderboard button over its centre), continue and retry.
TEST(Soak, AVeryWideWindowStillPlaysEveryGame) {
    testsupport::TempDir dir;
    std::string out;
    const int status = run(
        "--headless --autoplay --games 20 --seed 1 --window 8192x64 --record " + dir.path() + "failure.rec",
        &out);
    EXPECT_EQ(status, 0) << out.substr(0, 2000);
    EXPECT_NE(out.find("soak: 20 games"), std::string::npos) << out.substr(0, 2000);
    // The leaderboard button prints its board; it was never pressed.
    EXPECT_EQ(out.find("best highest numbers"), std::string::npos) << out.substr(0, 2000);
}

}  // namespace
