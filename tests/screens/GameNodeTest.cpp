/*
 * Checks the bar above the board by measuring the nodes of a launched game, and its home button by
 * tapping it. The layout test runs once per window shape and works everything out from the board's
 * side and the margin e beside it, in units where the screen is 320 wide and y grows upwards. The
 * button tests follow the fades instead: a tap counts only after a fade-in has ended, and a
 * fade-out turns the button off at once.
 */
#include <gtest/gtest.h>

#include "board/GridNode.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "screens/GameLayer.h"
#include "screens/GameNode.h"
#include "screens/MenuNode.h"
#include "screens/PauseNode.h"
#include "support/AppHarness.h"

namespace {

using engine::Vec2;
using testsupport::AppHarness;

// The top-left corner of a node's box in the HUD.
Vec2 topLeft(const engine::Node* n) {
    const engine::Rect b = n->getBoundingBox();
    return Vec2(b.getMinX(), b.getMaxY());
}
// Like topLeft, this reads the bounding box, so the result is in the parent's coordinates and can
// be compared directly with the HUD's measures.
Vec2 topRight(const engine::Node* n) {
    const engine::Rect b = n->getBoundingBox();
    return Vec2(b.getMaxX(), b.getMaxY());
}
Vec2 centre(const engine::Node* n) {
    const engine::Rect b = n->getBoundingBox();
    return Vec2(b.getMidX(), b.getMidY());
}

// A window and the measures expected in it. The visible height is 320 * height / width: 400x600
// gives 480, 400x710 gives 568. e is half of what the board leaves of the width: (320 - 288.8) / 2
// = 15.6. k is the side relative to 288.8, so 306.128 gives 1.06, and the label scale is 0.4 * k =
// 0.424.
struct Shape {
    const char* name;
    int width, height;  // window pixels
    float visibleHeight, side, e, k, labelScale;
};

// GoogleTest finds this by argument type, so it must stay in the namespace of Shape; it names the
// shape in failure messages.
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name << " " << s.width << "x" << s.height; }

// Holds no harness, because the window size comes from the parameter and the test builds its own.
class HudLayout : public ::testing::TestWithParam<Shape> {};

TEST_P(HudLayout, TheTopBarAndTheBoardAreLaidOutFromTheBoard) {
    const Shape s = GetParam();
    AppHarness h(1, s.width, s.height);
    ASSERT_TRUE(h.launch());
    numora::GameNode& hud = h.hud();
    numora::GridNode& grid = h.grid();
    const float w = 320.0f, H = engine::Director::shared().getVisibleSize().height;
    // Everything below is measured down from H, so a wrong height ends the test.
    ASSERT_NEAR(H, s.visibleHeight, 0.01f);

    EXPECT_FLOAT_EQ(grid.getBackgroundSprite()->getContentSize().width, s.side);
    EXPECT_NEAR(grid.getPositionX(), (w - s.side) / 2, 1e-3f);
    const float e = (w - s.side) / 2;
    EXPECT_NEAR(e, s.e, 1e-3f);

    // The same e is used at the side and at the top, which puts the title's left edge in line with
    // the board's.
    EXPECT_TRUE(testsupport::nearPoint(topLeft(hud.getTitleSprite()), Vec2(e, H - e), 1e-3f));
    EXPECT_TRUE(testsupport::nearPoint(topRight(hud.getBestSprite()), Vec2(w - e, H - e), 1e-3f));
    EXPECT_NEAR(hud.getTitleSprite()->getScale(), s.k, 1e-6f);
    // The score badge ends e before the best badge.
    EXPECT_NEAR(hud.getScoreSprite()->getBoundingBox().getMaxX(),
                hud.getBestSprite()->getBoundingBox().getMinX() - e, 1e-3f);
    // The home button halfway between the title and the score badge, 23 below the top line.
    const Vec2 home = centre(hud.getHomeButton());
    EXPECT_NEAR(home.x,
                (hud.getTitleSprite()->getBoundingBox().getMaxX() +
                 hud.getScoreSprite()->getBoundingBox().getMinX()) /
                    2,
                1e-3f);
    // The 23 here and the 34 for the labels are the same in both shapes; they do not grow with k
    // as the title does.
    EXPECT_NEAR(home.y, H - e - 23, 1e-3f);
    // Labels centred on their badges, 34 below the top line.
    EXPECT_NEAR(hud.getScoreLabel()->getPositionX(), hud.getScoreSprite()->getBoundingBox().getMidX(), 1e-3f);
    EXPECT_NEAR(hud.getBestScoreLabel()->getPositionX(), hud.getBestSprite()->getBoundingBox().getMidX(),
                1e-3f);
    EXPECT_NEAR(hud.getScoreLabel()->getPositionY(), H - e - 34, 1e-3f);
    EXPECT_NEAR(hud.getScoreLabel()->getScale(), s.labelScale, 1e-6f);
    EXPECT_EQ(hud.getScoreLabel()->getColor(), engine::Color3B(88, 88, 88));
    EXPECT_EQ(hud.getBestScoreLabel()->getColor(), engine::Color3B(233, 233, 233));
    // The bottom strip's top edge at 50; the board centred between it and the badges' bottom.
    EXPECT_NEAR(hud.getBottomSprite()->getBoundingBox().getMaxY(), 50.0f, 1e-3f);
    const float badgeBottom = H - e - hud.getScoreSprite()->getContentSize().height;
    // The grid's position is its lower left corner, so half a side is added to reach the middle.
    EXPECT_NEAR(grid.getPositionY() + s.side / 2, (badgeBottom + 50.0f) / 2, 1e-3f);
    // Nothing of the board under the badges or the strip.
    EXPECT_GE(grid.getPositionY(), 50.0f);
    EXPECT_LE(grid.getPositionY() + s.side, badgeBottom + 1e-3f);

    // The tutorial frame: 3P + 10 by 2P + 10, its left edge 5 left of cell (1, 0).
    const double p = numora::GridNode::pitch();
    const engine::Rect frame = hud.getTutorialFrame()->getBoundingBox();
    // Three cells by two, with 5 to spare on every side, hence the 10.
    EXPECT_NEAR(frame.size.width, 3 * p + 10, 1e-3);
    EXPECT_NEAR(frame.size.height, 2 * p + 10, 1e-3);
    // The tile coordinates give a cell's centre within the grid: adding the grid's position moves
    // it into the HUD, and taking off half a pitch reaches the cell's left edge.
    const float cellLeft =
        grid.getPositionX() + grid.getTileCoordinatesForTilePosition(Vec2(1, 0)).x - float(p / 2);
    EXPECT_NEAR(frame.getMinX(), cellLeft - 5, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, HudLayout,
                         ::testing::Values(Shape{"normal", 400, 600, 480.0f, 288.8f, 15.6f, 1.0f, 0.4f},
                                           Shape{"narrow", 400, 710, 568.0f, 306.128f, 6.936f, 1.06f,
                                                 0.424f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HudHomeButton, OpensTheQuitDialogWithAClickOnlyOnceTheHudHasFadedIn) {
    AppHarness h;
    ASSERT_TRUE(h.launch());
    numora::GameLayer& layer = h.layer();
    h.menu().deactivate();  // as the new-game button does
    // Lets the menu's fade-out run before the game starts.
    h.wait(0.5);
    layer.startGame(false);
    const engine::Vec2 home = AppHarness::centreOf(h.hud().getHomeButton());
    h.tap(home);  // during the fade-in
    EXPECT_FALSE(layer.getPauseNode()->isVisible());
    h.wait(0.5);
    // Pressed on the button, released off it: nothing.
    h.press(home);
    // 200 below the button, well outside it: the release decides, not the press alone.
    h.release(home + Vec2(0, -200));
    EXPECT_FALSE(layer.getPauseNode()->isVisible());
    // Counted after the taps that must do nothing, so exactly one more sound belongs to the tap
    // that opens the dialog.
    const std::size_t sounds = h.sounds().audible().size();
    h.tap(home);
    EXPECT_TRUE(layer.getPauseNode()->isVisible());
    ASSERT_EQ(h.sounds().audible().size(), sounds + 1);
    EXPECT_EQ(h.sounds().audible().back().file, "fx_click.wav");
    EXPECT_EQ(h.sounds().audible().back().gain, 0.5f);
}

TEST(HudHomeButton, IsOffFromTheStartOfAFadeOutAndBackAfterTheNextFadeIn) {
    AppHarness h;
    ASSERT_TRUE(h.launch());
    h.layer().startGame(false);
    h.wait(0.5);
    numora::GameNode& hud = h.hud();
    EXPECT_TRUE(hud.getHomeButton()->isTouchEnabled());
    hud.deactivate();
    // No frame has run since deactivate(), so the button is off while the HUD can still be seen
    // fading.
    EXPECT_FALSE(hud.getHomeButton()->isTouchEnabled());
    h.wait(0.5);
    EXPECT_FALSE(hud.isVisible());
    hud.activate();
    h.wait(0.5);
    EXPECT_TRUE(hud.isVisible());
    EXPECT_EQ(hud.getOpacity(), 255);
    // The button comes back with the end of the fade-in, without a new startGame().
    EXPECT_TRUE(hud.getHomeButton()->isTouchEnabled());
}

}  // namespace
