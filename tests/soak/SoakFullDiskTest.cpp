// The soak on a disk that takes no more writes: it says so, and blames no rule of the game.
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "engine/storage/FileUtils.h"
#include "engine/storage/WriteFault.h"
#include "soak/Soak.h"
#include "support/EngineSandbox.h"

namespace {

TEST(SoakOnAFullDisk, SaysTheGameCouldNotBeSavedInsteadOfBlamingTheRules) {
    testsupport::EngineSandbox sandbox;
    engine::FileUtils::shared().setAssetSearchPaths({NUMORA_TEST_ASSETS_DIR});
    numora::SoakOptions options;
    options.games = 1;
    options.restartEvery = 10;  // past the tutorial's moves, so the game left has been saved
    options.failureFile = sandbox.writablePath() + "failure.rec";
    numora::SoakResult result;
    {
        storagetest::WriteFault full(ENOSPC);
        result = numora::runSoak(options);
    }
    EXPECT_NE(result.failure.find("the game could not be saved"), std::string::npos) << result.failure;
    EXPECT_NE(result.failure.find("No space left on device"), std::string::npos) << result.failure;
    EXPECT_EQ(result.failure.find("restored"), std::string::npos) << result.failure;
    EXPECT_EQ(result.games, 0);

    // The same soak with room on the disk keeps every rule.
    result = numora::runSoak(options);
    EXPECT_EQ(result.failure, "");
    EXPECT_EQ(result.games, 1);
}

}  // namespace
