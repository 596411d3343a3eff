// Every row of the game flow's state table, played as a player does: taps on the buttons where
// they are drawn, taps on the board's cells.
#include <gtest/gtest.h>

#include "board/GridNode.h"
#include "e2e/ScreensFixture.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Button.h"
#include "model/GridModel.h"
#include "screens/GameLayer.h"
#include "screens/GameNode.h"
#include "screens/MenuNode.h"

namespace {

using screenstest::kLastMove;
using screenstest::kWinning;
using screenstest::kWinningLastMove;
using screenstest::Names;
using screenstest::ScreensTest;

// One of kWinning's pairs is not the 10s, so this merge keeps the game going.
const screenstest::AppHarness::Board kTwoMoves = {{
    {1, 1, 3, 8, 7},
    {4, 9, 2, 7, 2},
    {9, 8, 3, 9, 4},
    {2, 6, 2, 4, 5},
    {3, 7, 5, 2, 2},
}};

class StateTable : public ScreensTest {
  protected:
    // What is shown, by the screens' visibility (the state is nothing else).
    std::string state() const {
        const numora::GameLayer& l = h.layer();
        std::string shown;
        auto add = [&](bool visible, const char* name) {
            if (!visible) return;
            if (!shown.empty()) shown += "+";
            shown += name;
        };
        add(l.getMenuNode()->isVisible(), "menu");
        add(l.getGameNode()->isVisible(), "hud");
        add(l.getTutorialNode()->isVisible() && h.grid().isTutorialOn(), "tutorial");
        add(l.getPauseNode()->isVisible(), "quit");
        add(l.getGameoverNode()->isVisible(), "gameover");
        add(l.getVictoryNode()->isVisible(), "victory");
        return shown;
    }
    // The frame of the latest message of that name in this launch (frames restart with each).
    long lastFrameOf(const std::string& name) {
        const auto& sent = h.messages().named(name);
        for (auto m = sent.rbegin(); m != sent.rend(); ++m)
            if (m->launch == h.launches()) return m->frame;
        return -1;
    }
};

TEST_F(StateTable, StartWithoutASavedGameShowsTheMenuAndHidesTheBannerHalfASecondLater) {
    ASSERT_TRUE(h.launch());
    EXPECT_EQ(state(), "menu");
    h.wait(1.0);
    EXPECT_EQ(lastFrameOf("hideBanner"), 30);
    EXPECT_EQ(state(), "menu");
}

TEST_F(StateTable, StartWithASavedGameResumesIt) {
    play(kWinning, 500);
    EXPECT_EQ(state(), "hud");
    EXPECT_EQ(h.numbers(), kWinning);
    EXPECT_EQ(h.hud().getScoreLabel()->getString(), "500");
    EXPECT_EQ(lastFrameOf("displayBanner"), 30);
}

TEST_F(StateTable, TheFirstNewGameOpensTheTutorialAndTheNextOneAGame) {
    ASSERT_TRUE(h.launch());
    h.wait(0.5);
    h.tapNode(h.menu().getStartButton());
    h.wait(0.5);
    EXPECT_EQ(state(), "hud+tutorial");
    EXPECT_EQ(h.grid().getTutorialStepNumber(), 1);

    // The next start of the program: the new-game button now starts a game.
    h.quit();
    ASSERT_TRUE(h.launch());
    EXPECT_EQ(state(), "menu");
    h.messages().clear();
    h.tapNode(h.menu().getStartButton());
    h.wait(0.5);
    EXPECT_EQ(state(), "hud");
    EXPECT_FALSE(h.grid().isTutorialOn());
    EXPECT_EQ(h.messages().events(), Names{"Game/New Game"});
    EXPECT_EQ(h.grid().getTiles().size(), 25u);
}

TEST_F(StateTable, HowToPlayOpensTheTutorialEvenOnceItWasShown) {
    h.settings().setBoolForKey("qv_tutorialAlreadyShown", true);
    h.settings().flush();
    ASSERT_TRUE(h.launch());
    h.messages().clear();
    h.tapNode(h.menu().getHelpButton());
    EXPECT_EQ(h.messages().events(), Names{"Button/Tutorial"});
    h.wait(0.5);
    EXPECT_EQ(state(), "hud+tutorial");
    EXPECT_EQ(tutorial().getCurrentStep(), 1);
}

TEST_F(StateTable, TheTutorialFollowedByTheHandEndsInAGameWithTheBanner) {
    ASSERT_TRUE(h.launch());
    h.tapNode(h.menu().getStartButton());
    h.wait(0.5);
    h.messages().clear();

    // The hand points at (1, 1), then (3, 0), then (2, 0).
    const std::vector<engine::Vec2> tapped = followTheHand();
    EXPECT_EQ(tapped, (std::vector<engine::Vec2>{{1, 1}, {3, 0}, {2, 0}}));
    EXPECT_EQ(state(), "hud");
    EXPECT_EQ(tutorial().getCurrentStep(), 4);
    ASSERT_EQ(h.messages().names(), Names{"displayBanner"});
    EXPECT_TRUE(h.messages().all()[0].params()["bottom"].asBool());
    EXPECT_TRUE(h.hud().getHomeButton()->isVisible());

    // The window opens until it is wider and taller than the screen, then the whole board shows.
    const engine::Size visible = engine::Director::shared().getVisibleSize();
    engine::Rect last = h.grid().getClippingRegion();
    const int frames = h.stepUntil(
        [&] {
            if (!h.grid().isClippingEnabled()) return true;
            last = h.grid().getClippingRegion();
            return false;
        },
        120);
    ASSERT_GT(frames, 40);
    EXPECT_GT(last.size.width, visible.width);
    EXPECT_GT(last.size.height, visible.height);
    // A normal game on the board the tutorial left: the next merge is saved.
    EXPECT_FALSE(saveExists());
    for (int y = 0; y < 5 && !saveExists(); ++y)
        for (int x = 0; x < 5 && !saveExists(); ++x) {
            if (h.model()
                    .getConnectedCellsForStartingPosition(engine::Vec2(float(x), float(y)), false, true)
                    .size() < 2)
                continue;
            h.tap(h.cellPoint(x, y));
            settle();
        }
    EXPECT_TRUE(saveExists());
}

TEST_F(StateTable, TheHomeButtonOpensTheQuitDialogOverTheGame) {
    play(kWinning);
    h.tapNode(h.hud().getHomeButton());
    EXPECT_EQ(state(), "hud+quit");
    EXPECT_EQ(played("fx_click.wav"), 1);
}

TEST_F(StateTable, QuitWithNoGoesBackToTheSameGame) {
    play(kTwoMoves, 40);
    openQuitDialog();
    h.tapNode(pause().getNoButton());
    h.wait(0.5);
    EXPECT_EQ(state(), "hud");
    EXPECT_EQ(h.numbers(), kTwoMoves);
    EXPECT_TRUE(saveExists());
    // The game goes on under the player's finger.
    h.tap(h.cellPoint(0, 0));
    settle();
    EXPECT_EQ(h.model().getCurrentScore(), 42);
}

TEST_F(StateTable, QuitWithYesClearsTheSaveAtOnceAndShowsTheMenuAfterTheDialogsFade) {
    play(kTwoMoves, 40);
    openQuitDialog();
    h.messages().clear();
    h.tapNode(pause().getYesButton());
    const long released = h.frame();
    // Cleared in the release's own frame.
    EXPECT_FALSE(saveExists());
    EXPECT_FALSE(pause().getYesButton()->isTouchEnabled());
    EXPECT_FALSE(h.hud().getHomeButton()->isTouchEnabled());

    h.step(28);
    EXPECT_FALSE(h.menu().isVisible());
    EXPECT_TRUE(pause().isVisible());
    h.step();
    EXPECT_EQ(h.frame(), released + 29);
    EXPECT_EQ(state(), "menu");
    EXPECT_EQ(lastFrameOf("hideBanner"), released + 29);
    EXPECT_EQ(h.hud().getOpacity(), 0);
    // The menu fades in and only then takes touches.
    EXPECT_FALSE(h.menu().getStartButton()->isTouchEnabled());
    h.wait(0.5);
    EXPECT_EQ(h.menu().getOpacity(), 255);
    EXPECT_TRUE(h.menu().getStartButton()->isTouchEnabled());
    // No analytics, no scores.
    EXPECT_TRUE(h.messages().events().empty());
    EXPECT_TRUE(h.messages().named("submitScoreReceiver").empty());

    // The abandoned game is gone for good: the next start opens on the menu.
    h.quit();
    ASSERT_TRUE(h.launch());
    EXPECT_EQ(state(), "menu");
}

TEST_F(StateTable, NoMoveLeftOpensTheGameOverDialogOneSecondLaterAndRetryStartsANewGame) {
    play(kLastMove, 100);
    lose();
    EXPECT_EQ(state(), "hud+gameover");
    EXPECT_FALSE(saveExists());

    h.wait(1.5);
    h.messages().clear();
    h.tapNode(gameover().getPlayButton());
    const long released = h.frame();
    EXPECT_EQ(played("fx_whoosh.wav"), 1);
    // The HUD, with the finished board, fades out with the dialog, and its home button is off.
    EXPECT_FALSE(h.hud().getHomeButton()->isTouchEnabled());
    h.step(15);
    EXPECT_NEAR(h.hud().getOpacity(), 127, 20);
    EXPECT_NEAR(gameover().getOpacity(), 127, 20);
    EXPECT_FALSE(h.hud().getHomeButton()->isTouchEnabled());
    h.step(13);
    EXPECT_LT(h.hud().getOpacity(), 20);
    EXPECT_TRUE(h.messages().events().empty());
    h.step();
    // Dialog and HUD faded out; the new game starts in the same frame and the HUD fades in.
    EXPECT_EQ(h.frame(), released + 29);
    EXPECT_FALSE(gameover().isVisible());
    EXPECT_EQ(h.messages().events(), Names{"Game/New Game"});
    h.wait(1.0);
    EXPECT_EQ(state(), "hud");
    EXPECT_EQ(h.model().getCurrentScore(), 0);
    EXPECT_NE(h.numbers(), kLastMove);
    EXPECT_TRUE(h.model().isAnyMoveAvailable());
    EXPECT_TRUE(h.hud().getHomeButton()->isTouchEnabled());
}

TEST_F(StateTable, TheFirstElevenOpensTheVictoryDialogAndContinueGoesBackToTheGame) {
    play(kWinning);
    win();
    EXPECT_EQ(state(), "hud+victory");
    h.wait(0.5);
    h.tapNode(victory().getContinueButton());
    h.wait(0.5);
    EXPECT_EQ(state(), "hud");
    // Play goes on: the 2s at the top right still merge.
    h.wait(2.0);
    EXPECT_EQ(state(), "hud");
    EXPECT_TRUE(h.model().isAnyMoveAvailable());
    EXPECT_TRUE(h.hud().getHomeButton()->isTouchEnabled());
}

TEST_F(StateTable, AWinThatLeftNoMoveEndsTheGameWhenTheDialogCloses) {
    play(kWinningLastMove);
    win();
    EXPECT_FALSE(h.model().isAnyMoveAvailable());
    // No game over while the dialog is up.
    h.wait(3.0);
    EXPECT_EQ(state(), "hud+victory");
    EXPECT_TRUE(h.messages().named("submitScoreReceiver").empty());

    h.tapNode(victory().getContinueButton());
    const long released = h.frame();
    h.step(28);
    EXPECT_TRUE(h.messages().named("submitScoreReceiver").empty());
    h.step();
    // The normal end of a game, right after the fade-out.
    EXPECT_EQ(state(), "hud");
    EXPECT_EQ(h.messages().named("submitScoreReceiver").size(), 2u);
    EXPECT_EQ(h.messages().events().back(), "Game/Game Over: 11");
    EXPECT_EQ(lastFrameOf("submitScoreReceiver"), released + 29);
    ASSERT_GE(h.stepUntil([&] { return gameover().isVisible(); }, 120), 0);
    EXPECT_EQ(h.frame(), released + 29 + 60);
    EXPECT_EQ(state(), "hud+gameover");
}

}  // namespace
