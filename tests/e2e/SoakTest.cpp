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
    const int status = run("--headless --autoplay --games 100 --seed 3 --record " + dir.path() + "failure.rec", &out);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("soak: 100 games"), std::string::npos) << out;
    EXPECT_NE(out.find("restarts"), std::string::npos) << out;
    EXPECT_NE(out.find("scores min"), std::string::npos) << out;
    EXPECT_NE(out.find("resident memory (games: MB) 10: "), std::string::npos) << out;
}

}  // namespace
