// A first-time player's new game opens the tutorial on the prepared board, played on the grid
// through its three steps into a normal game.
#include <gtest/gtest.h>

#include "board/GridNode.h"
#include "board/TileNode.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Button.h"
#include "model/GridModel.h"
#include "screens/GameLayer.h"
#include "screens/GameNode.h"
#include "screens/MenuNode.h"
#include "screens/TutorialNode.h"
#include "support/AppHarness.h"

namespace {

using numora::GridNode;
using numora::TileNode;
using testsupport::AppHarness;
using Names = std::vector<std::string>;

class Tutorial : public ::testing::Test {
  protected:
    // First launch, then the new-game button.
    void openFromTheMenu() {
        ASSERT_TRUE(h.launch());
        h.wait(1.0);
        h.messages().clear();
        h.tapNode(h.menu().getStartButton());
        released = h.frame();
    }
    void settle() {
        ASSERT_GE(h.stepUntil([&] { return !h.grid().areTilesUpdating(); }, 300), 0);
    }
    int selectedCount() const {
        int n = 0;
        for (TileNode* tile : h.grid().getTiles()) n += tile->getState() == TileNode::kSelected;
        return n;
    }
    bool saveExists() const {
        return !engine::FileUtils::shared().getStringFromFile(h.dataDir() + "savedata.json").empty();
    }

    AppHarness h;
    long released = 0;
};

TEST_F(Tutorial, TheFirstNewGameOpensItAfterTheMenuHasFaded) {
    openFromTheMenu();
    auto audible = h.sounds().audible();
    ASSERT_EQ(audible.size(), 2u);
    EXPECT_EQ(audible[0].file, "fx_click.wav");
    EXPECT_EQ(audible[0].gain, 0.5f);
    EXPECT_EQ(audible[1].file, "fx_whoosh.wav");
    EXPECT_EQ(audible[1].gain, 0.3f);
    EXPECT_FALSE(h.menu().getStartButton()->isTouchEnabled());

    // The menu fades for 0.5 s (counting the release frame); the tutorial comes with its end.
    h.step(28);
    EXPECT_FALSE(h.grid().isTutorialOn());
    EXPECT_FALSE(h.settings().getBoolForKey("qv_tutorialAlreadyShown"));
    h.step();
    EXPECT_EQ(h.frame(), released + 29);
    EXPECT_FALSE(h.menu().isVisible());
    EXPECT_TRUE(h.grid().isTutorialOn());
    EXPECT_EQ(h.grid().getTutorialStepNumber(), 1);
    EXPECT_TRUE(h.layer().getTutorialNode()->isVisible());
    EXPECT_TRUE(h.hud().isVisible());
    // Stored and flushed: a restart reads it from the file.
    engine::SettingsStore::shared().reload();
    EXPECT_TRUE(h.settings().getBoolForKey("qv_tutorialAlreadyShown"));

    // Only the 3 x 2 window of the prepared board is drawn, the top bar is away and the frame shows.
    const double p = GridNode::pitch();
    const engine::Rect clip = h.grid().getClippingRegion();
    EXPECT_TRUE(h.grid().isClippingEnabled());
    EXPECT_FLOAT_EQ(clip.origin.x, static_cast<float>(8.4f + p));
    EXPECT_FLOAT_EQ(clip.origin.y, 8.4f);
    EXPECT_NEAR(clip.size.width, 3 * p, 1e-3);
    EXPECT_NEAR(clip.size.height, 2 * p, 1e-3);
    EXPECT_FALSE(h.hud().getHomeButton()->isVisible());
    EXPECT_FALSE(h.hud().getScoreLabel()->isVisible());
    EXPECT_TRUE(h.hud().getTutorialFrame()->isVisible());
    EXPECT_EQ(h.grid().getTiles().size(), 25u);
    // No banner and no game start for the native side.
    h.wait(2.0);
    EXPECT_EQ(h.messages().size(), 0u);
}

TEST_F(Tutorial, OnlyTheTutorialAreaTakesTouchesAndItsThreeMergesLeadIntoANormalGame) {
    openFromTheMenu();
    h.wait(1.0);

    // The 1s outside the window do not answer.
    h.pressCell(0, 0);
    EXPECT_EQ(selectedCount(), 0);
    h.releaseCell(0, 0);
    h.pressCell(4, 2);
    EXPECT_EQ(selectedCount(), 0);
    h.releaseCell(4, 2);
    EXPECT_FALSE(h.grid().areTilesUpdating());

    // Step 1: the hand taps (1, 1); the six 1s of the window are the group.
    h.pressCell(1, 1);
    EXPECT_EQ(selectedCount(), 6);
    // Sliding out of the window drops it.
    h.moveToCell(0, 1);
    EXPECT_EQ(selectedCount(), 0);
    h.moveToCell(1, 1);
    h.releaseCell(1, 1);
    settle();
    EXPECT_EQ(h.numbers()[0][2], 2);
    EXPECT_EQ(h.grid().getTutorialStepNumber(), 2);
    EXPECT_FALSE(saveExists());

    // Step 2: the hand taps (3, 0); the bottom-middle cell becomes 3.
    h.tap(h.cellPoint(3, 0));
    settle();
    EXPECT_EQ(h.numbers()[0][2], 3);
    EXPECT_EQ(h.grid().getTutorialStepNumber(), 3);
    EXPECT_FALSE(saveExists());
    EXPECT_TRUE(h.messages().named("displayBanner").empty());

    // Step 3: the hand taps (2, 0); any merge now ends the tutorial.
    h.tap(h.cellPoint(2, 0));
    settle();
    EXPECT_EQ(h.grid().getTutorialStepNumber(), 4);
    EXPECT_FALSE(h.grid().isTutorialOn());
    EXPECT_TRUE(h.grid().isClippingOpening());
    EXPECT_TRUE(h.hud().getHomeButton()->isVisible());
    EXPECT_FALSE(h.hud().getTutorialFrame()->isVisible());
    ASSERT_EQ(h.messages().names(), Names{"displayBanner"});
    EXPECT_EQ(h.messages().all()[0].params()["bottom"].asBool(), true);
    EXPECT_FALSE(saveExists());

    // The window grows by 6 x 7 points a frame until it is wider and taller than the screen.
    const engine::Size visible = engine::Director::shared().getVisibleSize();
    int frames = 0;
    while (h.grid().isClippingEnabled() && frames < 200) {
        const engine::Rect before = h.grid().getClippingRegion();
        h.step();
        ++frames;
        if (!h.grid().isClippingEnabled()) {
            EXPECT_GT(before.size.width, visible.width);
            EXPECT_GT(before.size.height, visible.height);
            break;
        }
        const engine::Rect after = h.grid().getClippingRegion();
        EXPECT_FLOAT_EQ(after.size.width, before.size.width + 6.0f);
        EXPECT_FLOAT_EQ(after.size.height, before.size.height + 7.0f);
        EXPECT_FLOAT_EQ(after.origin.x, before.origin.x - 3.0f);
    }
    EXPECT_LT(frames, 200);
    EXPECT_TRUE(h.grid().isClippingOpening());
    h.step();
    EXPECT_FALSE(h.grid().isClippingOpening());

    // A normal game on the board the tutorial left: the next settled merge is saved.
    bool merged = false;
    for (int y = 0; y < 5 && !merged; ++y) {
        for (int x = 0; x < 5 && !merged; ++x) {
            if (h.model()
                    .getConnectedCellsForStartingPosition(engine::Vec2(float(x), float(y)), false, true)
                    .size() < 2)
                continue;
            const int score = h.model().getCurrentScore();
            h.tap(h.cellPoint(x, y));
            settle();
            merged = h.model().getCurrentScore() > score;
        }
    }
    ASSERT_TRUE(merged);
    EXPECT_TRUE(saveExists());
}

// After a merge in the tutorial the step follows the bottom-middle cell: in steps 1 and 2 a cell
// left at 1, 2 or 3 shows that step; otherwise the next step comes.
TEST(TutorialSteps, TheBottomMiddleCellChoosesTheNextStep) {
    const struct {
        int step, bottomMiddle, next;
    } cases[] = {
        {1, 1, 1}, {1, 2, 2}, {1, 3, 3}, {1, 4, 2}, {2, 1, 1}, {2, 2, 2},
        {2, 3, 3}, {2, 4, 3}, {3, 1, 4}, {3, 2, 4}, {3, 3, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("step " + std::to_string(c.step) + ", bottom middle " + std::to_string(c.bottomMiddle));
        AppHarness h;
        ASSERT_TRUE(h.launch());
        h.wait(1.0);
        h.tapNode(h.menu().getStartButton());
        h.wait(1.0);
        ASSERT_TRUE(h.grid().isTutorialOn());
        h.grid().setTutorialStepNumber(c.step);
        // In the window: a pair of 8s in column 1, the bottom-middle cell beside them, and
        // numbers that match nothing. The pair merges into (1, 0); column 2 stays as it is.
        const int window[2][3] = {{8, c.bottomMiddle, 6}, {8, 5, 7}};
        for (int y = 0; y < 2; ++y)
            for (int x = 1; x <= 3; ++x)
                h.model().setNumberForCellId(h.model().getCellIdForPosition(engine::Vec2(float(x), float(y))),
                                             window[y][x - 1]);
        h.tap(h.cellPoint(1, 0));
        ASSERT_GE(h.stepUntil([&] { return !h.grid().areTilesUpdating(); }, 300), 0);
        ASSERT_EQ(h.numbers()[0][1], 9) << "the pair did not merge";
        ASSERT_EQ(h.numbers()[0][2], c.bottomMiddle);
        EXPECT_EQ(h.grid().getTutorialStepNumber(), c.next);
        EXPECT_EQ(h.layer().getTutorialNode()->getCurrentStep(), c.next);
        EXPECT_EQ(h.grid().isTutorialOn(), c.next <= 3);
    }
}

TEST_F(Tutorial, ANewGameDuringTheTutorialClearsItsModeStepAndWindow) {
    openFromTheMenu();
    h.wait(1.0);
    ASSERT_TRUE(h.grid().isTutorialOn());
    h.layer().startGame(false);
    EXPECT_FALSE(h.grid().isTutorialOn());
    EXPECT_EQ(h.grid().getTutorialStepNumber(), 0);
    EXPECT_FALSE(h.grid().isClippingEnabled());
    EXPECT_TRUE(h.hud().getHomeButton()->isVisible());
    EXPECT_FALSE(h.hud().getTutorialFrame()->isVisible());
}

TEST_F(Tutorial, OnceShownTheNewGameButtonStartsAFreshGame) {
    h.settings().setBoolForKey("qv_tutorialAlreadyShown", true);
    h.settings().flush();
    openFromTheMenu();
    h.step(29);
    EXPECT_FALSE(h.grid().isTutorialOn());
    EXPECT_EQ(h.messages().events(), Names{"Game/New Game"});
    EXPECT_EQ(h.grid().getTiles().size(), 25u);
    h.wait(0.5);
    EXPECT_EQ(h.messages().named("displayBanner").size(), 1u);
}

}  // namespace
