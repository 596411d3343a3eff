// The end of a game: the last merge leaves no move.
#include <gtest/gtest.h>

#include "board/GridNode.h"
#include "board/TileNode.h"
#include "e2e/PreparedBoards.h"
#include "engine/base/Random.h"
#include "engine/render/ImageCodec.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "model/GridModel.h"
#include "screens/GameLayer.h"
#include "screens/GameoverNode.h"
#include "screens/MenuNode.h"
#include "support/AppHarness.h"

namespace {

using screenstest::kLastMove;
using testsupport::AppHarness;
using Names = std::vector<std::string>;

class GameEnd : public ::testing::Test {
  protected:
    // Plays the last move; returns the frame on which the board settled.
    long playLastMove() {
        h.writeSavedGame(kLastMove, 100);
        EXPECT_TRUE(h.launch());
        h.wait(1.0);
        engine::Random::shared().script({0, 0});
        h.messages().clear();
        h.swipe({{0, 1}, {0, 0}});
        const int frames = h.stepUntil([&] { return !h.grid().areTilesUpdating(); }, 120);
        EXPECT_GT(frames, 0);
        return h.frame();
    }
    std::string saveFile() const { return h.dataDir() + "savedata.json"; }

    AppHarness h;
};

TEST_F(GameEnd, ScoresGoToTheGameNetworkBeforeTheAdvertisementAndTheSaveIsCleared) {
    const long settled = playLastMove();
    EXPECT_FALSE(h.model().isAnyMoveAvailable());
    EXPECT_EQ(h.model().getCurrentScore(), 150);

    // All on the settled frame, in this order.
    ASSERT_EQ(h.messages().names(),
              (Names{"submitScoreReceiver", "submitScoreReceiver", "displayInterstitial", "trackEvent"}));
    for (const auto& m : h.messages().all()) EXPECT_EQ(m.frame, settled);
    EXPECT_EQ(h.messages().all()[0].text,
              "{\"calling_method_name\":\"submitScoreReceiver\",\"calling_method_params\":"
              "{\"context\":\"0\",\"leaderboard\":0,\"score\":150}}");
    const Json::Value& highest = h.messages().all()[1].params();
    EXPECT_EQ(highest["leaderboard"].asInt(), 1);
    EXPECT_EQ(highest["score"].asInt(), 9);
    EXPECT_EQ(highest["context"].asString(), "0");
    EXPECT_EQ(h.messages().events(), Names{"Game/Game Over: 9"});

    // Saved on settling, then cleared: the finished game is not resumed.
    EXPECT_EQ(engine::FileUtils::shared().getStringFromFile(saveFile()), "");
    // One finished game counted, and the count survives a restart.
    engine::SettingsStore::shared().reload();
    EXPECT_EQ(engine::SettingsStore::shared().getIntegerForKey("qv_match_count", -1), 1);

    h.quit();
    ASSERT_TRUE(h.launch());
    EXPECT_TRUE(h.menu().isVisible());
}

TEST_F(GameEnd, TheScreenshotIsTakenOneSecondLaterAtTheFixedPathAndTheDialogOpens) {
    const std::string shot = h.dataDir() + "exports/nmr_screenshot.png";
    const long settled = playLastMove();
    EXPECT_EQ(numora::GameLayer::screenshotPath(), shot);
    EXPECT_FALSE(engine::FileUtils::shared().isDirectoryExist(h.dataDir() + "exports"));

    h.step(59);
    h.waitForCaptures();
    EXPECT_FALSE(engine::FileUtils::shared().isFileExist(shot));
    EXPECT_FALSE(h.layer().getGameoverNode()->isVisible());
    h.step();
    EXPECT_EQ(h.frame(), settled + 60);
    EXPECT_TRUE(h.layer().getGameoverNode()->isVisible());
    EXPECT_LT(h.layer().getGameoverNode()->getOpacity(), 10);
    h.waitForCaptures();
    ASSERT_TRUE(engine::FileUtils::shared().isFileExist(shot));

    // The picture is the final board: the new 6 at (0, 0) and the refilled 1 on top of column 0.
    engine::Image picture;
    ASSERT_TRUE(engine::ImageCodec::shared().decode(shot, picture));
    EXPECT_EQ(picture.width, 540);
    const engine::Vec2 below(0.0f, -15.0f);  // on the tile face, clear of the number
    EXPECT_TRUE(testsupport::near(h.pixelOf(picture, h.cellPoint(0, 0) + below),
                                  engine::Color4B(numora::TileNode::getTileColorForNumber(6)), 30));
    EXPECT_TRUE(testsupport::near(h.pixelOf(picture, h.cellPoint(0, 4) + below),
                                  engine::Color4B(numora::TileNode::getTileColorForNumber(1)), 30));
    // The game-over dialog fades in over 1.5 s.
    h.wait(1.5);
    EXPECT_EQ(h.layer().getGameoverNode()->getOpacity(), 255);
}

TEST_F(GameEnd, ASecondGameOverwritesThePicture) {
    playLastMove();
    h.wait(1.2);
    h.waitForCaptures();
    const std::string shot = numora::GameLayer::screenshotPath();
    const std::string first = engine::FileUtils::shared().getStringFromFile(shot);
    ASSERT_FALSE(first.empty());

    // Start the next game the way the game-over dialog will: startGame(true) on a cleared save.
    h.layer().startGame(true);
    h.wait(1.0);
    h.layer().takeScreenshot();
    h.step();
    h.waitForCaptures();
    EXPECT_NE(engine::FileUtils::shared().getStringFromFile(shot), first);
}

}  // namespace
