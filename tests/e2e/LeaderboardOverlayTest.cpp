// The leaderboard the desktop and the page show over the game, as the player meets it: opened
// from the menu after finished games, drawn over the game's last picture, closed three ways.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/GridNode.h"
#include "bridge/LeaderboardOverlay.h"
#include "bridge/MessageBridge.h"
#include "bridge/QuorelFWHelper.h"
#include "e2e/ScreensFixture.h"
#include "engine/base/Random.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Button.h"
#include "model/GridModel.h"
#include "screens/GameLayer.h"
#include "screens/MenuNode.h"
#include "screens/NumoraApplication.h"

namespace {

using engine::Color4B;
using engine::Director;
using engine::Vec2;
using numora::LeaderboardOverlay;
using screenstest::kLastMove;

class LeaderboardOverlayTest : public screenstest::DesktopScreensTest {
  protected:
    // A game that ends with `score` points, played to its end (its last merge adds 50).
    void finishGame(int score) {
        h.writeSavedGame(kLastMove, score - 50);
        launchWithDesktop();
        engine::Random::shared().script({0, 0});
        h.swipe({{0, 1}, {0, 0}});
        ASSERT_GT(h.stepUntil([&] { return !h.grid().areTilesUpdating(); }, 120), 0);
        h.wait(2.5);
        ASSERT_EQ(h.model().getCurrentScore(), score);
        numora::MessageBridge::shared().setReceiver(nullptr);
        h.quit();
    }
    LeaderboardOverlay* overlay() const {
        return dynamic_cast<LeaderboardOverlay*>(Director::shared().getOverlay());
    }
    std::vector<std::string> labelsOf(const engine::Node* node) const {
        std::vector<std::string> texts;
        for (engine::Node* child : node->getChildren())
            if (auto* label = dynamic_cast<engine::Label*>(child)) texts.push_back(label->getString());
        return texts;
    }
    void openFromMenu() {
        h.tapNode(h.menu().getLeaderboardButton());
        h.step(2);
        ASSERT_NE(overlay(), nullptr);
    }
    // The drawn pixel, the whole picture read once.
    Color4B drawn(const engine::Image& picture, Vec2 point) const { return h.pixelOf(picture, point); }
};

TEST_F(LeaderboardOverlayTest, TwoFinishedGamesShowBestFirstWithTheLatestMarkedOnThePicture) {
    finishGame(450);
    finishGame(150);
    launchWithDesktop();
    ASSERT_TRUE(h.menu().isVisible());
    const engine::Image before = h.picture();

    // Board 0 is the score: both games, best first, the latest (150) marked.
    h.layer().getFWHelper().openLeaderboard(0);
    h.step(2);
    ASSERT_NE(overlay(), nullptr);
    const numora::LeaderboardTable& table = overlay()->getTable();
    EXPECT_EQ(table.title, "Best scores");
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0].value, "450");
    EXPECT_EQ(table.rows[1].value, "150");
    EXPECT_FALSE(table.rows[0].marked);
    EXPECT_TRUE(table.rows[1].marked);
    EXPECT_EQ(table.rows[0].date.size(), 10u);  // 2026-12-25
    const std::vector<std::string> texts = labelsOf(overlay());
    for (const char* text : {"Best scores", "1.", "450", "2.", "150"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;

    const engine::Image picture = h.picture();
    // The latest row's band is the light purple; the best row's background is the panel's white.
    const Vec2 row0 = overlay()->rowCentre(0), row1 = overlay()->rowCentre(1), row2 = overlay()->rowCentre(2);
    EXPECT_EQ(drawn(picture, Vec2(row1.x + 40, row1.y + 10)), Color4B(239, 187, 254, 255));
    EXPECT_EQ(drawn(picture, Vec2(row0.x + 40, row0.y + 10)), Color4B(255, 255, 255, 255));
    // Ink where the two values are written, none in the third row.
    auto inkIn = [&](Vec2 centre) {
        int ink = 0;
        for (float x = centre.x - 105; x < centre.x - 60; x += 1)
            for (float y = centre.y - 8; y < centre.y + 8; y += 1) {
                const Color4B c = drawn(picture, Vec2(x, y));
                if (c.r < 200 && c.g < 200) ++ink;
            }
        return ink;
    };
    EXPECT_GT(inkIn(row0), 20);
    EXPECT_GT(inkIn(row1), 20);
    EXPECT_EQ(inkIn(row2), 0);
    // Outside the panel the menu shows through a shade: darker than it was, never the same.
    const Vec2 corner(8, 8);
    EXPECT_LT(drawn(picture, corner).r, drawn(before, corner).r / 2 + 10);
}

TEST_F(LeaderboardOverlayTest, TheMenusButtonOpensTheHighestNumbersAndAnEmptyBoardSaysSo) {
    launchWithDesktop();
    openFromMenu();
    EXPECT_EQ(overlay()->getTable().title, "Highest numbers");
    EXPECT_TRUE(overlay()->getTable().rows.empty());
    const std::vector<std::string> texts = labelsOf(overlay());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "No games yet.\nFinish one to see it here."),
              texts.end());
}

// While it is shown the game is in the background: no frames, no touches, no keys; each way of
// closing it brings the game back exactly as it was.
TEST_F(LeaderboardOverlayTest, WhileShownNothingReachesTheGameAndEachWayOfClosingBringsItBack) {
    launchWithDesktop();
    struct Way {
        const char* name;
        std::function<void()> close;
    };
    const Vec2 outside(12, 12);
    const std::vector<Way> ways = {
        {"escape", [&] { h.releaseKey(engine::KeyCode::BACK); }},
        {"backspace", [&] { h.releaseKey(engine::KeyCode::BACKSPACE); }},
        {"click outside", [&] { h.tap(outside); }},
        {"close button", [&] { h.tapNode(overlay()->getCloseButton()); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        openFromMenu();
        EXPECT_FALSE(Director::shared().isAnimating());
        const double gameTime = Director::shared().getTotalTime();
        const std::size_t sent = h.messages().size();
        // New Game where it is drawn under the shade, other keys, a tap on the panel: nothing.
        h.tapNode(h.menu().getStartButton());
        h.releaseKey(engine::KeyCode::SPACE);
        h.releaseKey(engine::KeyCode::ENTER);
        h.tap(overlay()->rowCentre(3));
        h.wait(0.5);
        EXPECT_NE(overlay(), nullptr);
        EXPECT_EQ(h.messages().size(), sent) << "a message left while the board was shown";
        EXPECT_TRUE(h.messages().named("backButtonReceiver").empty());
        EXPECT_EQ(Director::shared().getTotalTime(), gameTime);
        EXPECT_FALSE(h.settings().getBoolForKey("qv_tutorialAlreadyShown", false));

        way.close();
        h.step(2);
        EXPECT_EQ(overlay(), nullptr);
        EXPECT_TRUE(Director::shared().isAnimating());
        EXPECT_GT(Director::shared().getTotalTime(), gameTime);
        EXPECT_TRUE(h.menu().isVisible());
    }
    // The game goes on: the back key is the game's again, and New Game answers.
    h.releaseKey(engine::KeyCode::BACK);
    h.step();
    EXPECT_EQ(h.messages().named("backButtonReceiver").size(), 1u);
    h.tapNode(h.menu().getStartButton());
    h.wait(1.0);
    EXPECT_TRUE(h.settings().getBoolForKey("qv_tutorialAlreadyShown", false));
}

}  // namespace
