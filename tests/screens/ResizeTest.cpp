#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "board/GridNode.h"
#include "board/TileNode.h"
#include "bridge/LeaderboardOverlay.h"
#include "engine/platform/offscreen/OffscreenPlatform.h"
#include "engine/render/Image.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Button.h"
#include "model/GridModel.h"
#include "screens/GameLayer.h"
#include "screens/GameNode.h"
#include "screens/MenuNode.h"
#include "screens/PauseNode.h"
#include "screens/TutorialNode.h"
#include "soak/BoardInvariants.h"
#include "support/AppHarness.h"

namespace {

using engine::Director;
using engine::Image;
using engine::Vec2;
using testsupport::AppHarness;

// A board with moves left (the two 1s), so nothing ends the game while the pictures are taken.
const AppHarness::Board kBoard = {{
    {1, 1, 3, 4, 5},
    {2, 3, 4, 5, 6},
    {3, 4, 5, 6, 7},
    {4, 5, 6, 7, 8},
    {5, 6, 7, 8, 9},
}};
constexpr int kScore = 1234;

// A window made taller shows more points down; one made wider than 2:3 a centred column. Each
// crosses the line where the board and the HUD change scale (narrower than 2:3 draws them larger).
struct Shape {
    const char* name;
    int fromW, fromH, toW, toH;
};
const Shape kShapes[] = {
    {"taller", 320, 480, 320, 640},
    {"wider", 320, 640, 480, 480},
};

enum class Screen { MENU, GAME, PAUSE, TUTORIAL };

const char* nameOf(Screen screen) {
    switch (screen) {
        case Screen::MENU:
            return "menu";
        case Screen::GAME:
            return "game";
        case Screen::PAUSE:
            return "quit dialog";
        case Screen::TUTORIAL:
            return "tutorial";
    }
    return "";
}

// A start at the harness's shape, on the menu, in the restored game of kBoard (with its quit
// dialog open), or in the tutorial's first step; then a second for the screen to settle.
void start(AppHarness& h, Screen screen) {
    h.settings().setBoolForKey("qv_tutorialAlreadyShown", screen != Screen::TUTORIAL);
    h.settings().flush();
    if (screen == Screen::GAME || screen == Screen::PAUSE) h.writeSavedGame(kBoard, kScore);
    ASSERT_TRUE(h.launch());
    h.wait(1.0);
    if (screen == Screen::PAUSE) h.tapNode(h.hud().getHomeButton());
    if (screen == Screen::TUTORIAL) h.tapNode(h.menu().getStartButton());
    if (screen == Screen::PAUSE || screen == Screen::TUTORIAL) h.wait(1.0);
}

// The largest difference of any channel of any pixel; -1 when the sizes differ.
int largestDifference(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int largest = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const uint8_t* p = a.pixelAt(x, y);
            const uint8_t* q = b.pixelAt(x, y);
            for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(int(p[c]) - int(q[c])));
        }
    }
    return largest;
}

Image freshPicture(const Shape& shape, Screen screen) {
    AppHarness h(1, shape.toW, shape.toH);
    start(h, screen);
    h.step();
    return h.picture();
}

// The output pixel (from the top-left) where a node's centre is drawn now.
Vec2 drawnPixelOf(const engine::Node* node) {
    const engine::ScreenFit fit = Director::shared().getScreenFit();
    const Vec2 point = AppHarness::centreOf(node);
    return Vec2(fit.origin.x + point.x * fit.pixelsPerPoint,
                fit.origin.y + (fit.visible.height - point.y) * fit.pixelsPerPoint);
}

TEST(Resize, EveryScreenResizedDrawsAsAFreshStartAtTheNewShape) {
    for (const Shape& shape : kShapes) {
        for (Screen screen : {Screen::MENU, Screen::GAME, Screen::PAUSE, Screen::TUTORIAL}) {
            SCOPED_TRACE(std::string(shape.name) + " " + nameOf(screen));
            const Image fresh = freshPicture(shape, screen);
            AppHarness h(1, shape.fromW, shape.fromH);
            start(h, screen);
            h.messages().clear();
            const int step = h.layer().getTutorialNode()->getCurrentStep();
            // Between two frames, as a window's resize arrives.
            ASSERT_TRUE(h.platform().resize(shape.toW, shape.toH));
            h.step();
            EXPECT_EQ(largestDifference(h.picture(), fresh), 0);
            h.wait(1.0);
            // A relayout says nothing to the native side.
            EXPECT_EQ(h.messages().names(), std::vector<std::string>{});
            EXPECT_EQ(h.layer().getTutorialNode()->getCurrentStep(), step);
            EXPECT_EQ(h.menu().isVisible(), screen == Screen::MENU);
            EXPECT_EQ(h.layer().getPauseNode()->isVisible(), screen == Screen::PAUSE);
            EXPECT_EQ(h.layer().getTutorialNode()->isVisible(), screen == Screen::TUTORIAL);
            if (screen == Screen::GAME || screen == Screen::PAUSE) {
                EXPECT_EQ(h.numbers(), kBoard);
                EXPECT_EQ(h.model().getCurrentScore(), kScore);
            }
        }
    }
}

// A screen of the host's over the game (the desktop's leaderboard) stops the game's frames; a
// resize meanwhile shows the game beneath laid out for the new shape.
Image underAnOverlay(const Shape& shape, bool resized,
                     const std::function<engine::Scene*()>& overlay = [] { return engine::Scene::create(); }) {
    AppHarness h(1, resized ? shape.fromW : shape.toW, resized ? shape.fromH : shape.toH);
    start(h, Screen::GAME);
    Director::shared().showOverlay(overlay());
    h.step(2);
    if (resized) {
        EXPECT_TRUE(h.platform().resize(shape.toW, shape.toH));
        h.step();
    }
    Image picture = h.picture();
    Director::shared().closeOverlay();
    h.step();
    return picture;
}

TEST(Resize, TheGameUnderAnOverlayIsShownLaidOutForTheNewShape) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        EXPECT_EQ(largestDifference(underAnOverlay(shape, true), underAnOverlay(shape, false)), 0);
    }
}

// The leaderboard's own panel follows the new shape too: centred, its rows and buttons with it.
TEST(Resize, TheLeaderboardShowsItsPanelLaidOutForTheNewShape) {
    numora::LeaderboardTable table;
    table.title = "Best scores";
    table.rows = {{1, "4096", "2026-12-25", true, ""}, {2, "1024", "", false, ""}};
    table.note = "Your games on this computer";
    auto board = [&]() -> engine::Scene* { return numora::LeaderboardOverlay::createWithTable(table, [] {}); };
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        EXPECT_EQ(largestDifference(underAnOverlay(shape, true, board), underAnOverlay(shape, false, board)), 0);
    }
}

// Where a fresh start at the shape draws a node's centre, in output pixels.
Vec2 freshPixelOf(const Shape& shape, Screen screen,
                  const std::function<const engine::Node*(AppHarness&)>& node) {
    AppHarness h(1, shape.toW, shape.toH);
    start(h, screen);
    return drawnPixelOf(node(h));
}

// A tap at an output pixel, mapped as the window maps a click.
void tapPixel(AppHarness& h, Vec2 pixel) { h.tap(Director::shared().getScreenFit().pixelToPoint(pixel)); }

TEST(Resize, ATapAfterTheResizeLandsWhereTheButtonIsDrawn) {
    {
        // The sound button sits at 12 % of the height: a taller window moves it.
        const Shape& taller = kShapes[0];
        const Vec2 sound =
            freshPixelOf(taller, Screen::MENU, [](AppHarness& h) { return h.menu().getSoundButton(); });
        AppHarness h(1, taller.fromW, taller.fromH);
        start(h, Screen::MENU);
        ASSERT_TRUE(h.platform().resize(taller.toW, taller.toH));
        h.step();
        tapPixel(h, sound);
        EXPECT_EQ(h.sounds().getEffectsVolume(), 0.0f);
        h.settings().reload();
        EXPECT_TRUE(h.settings().getBoolForKey("qv_audio_disabled"));
    }
    {
        // The home button follows the top edge down when the window gets wider.
        const Shape& wider = kShapes[1];
        const Vec2 home =
            freshPixelOf(wider, Screen::GAME, [](AppHarness& h) { return h.hud().getHomeButton(); });
        AppHarness h(1, wider.fromW, wider.fromH);
        start(h, Screen::GAME);
        ASSERT_TRUE(h.platform().resize(wider.toW, wider.toH));
        h.step();
        tapPixel(h, home);
        h.wait(1.0);
        EXPECT_TRUE(h.layer().getPauseNode()->isVisible());
        // The board and the score are those of before.
        EXPECT_EQ(h.numbers(), kBoard);
        EXPECT_EQ(h.model().getCurrentScore(), kScore);
    }
}

// The board after merging the two 1s, with or without a resize while the tiles move.
struct AfterMerge {
    AppHarness::Board numbers;
    int score;
};
AfterMerge mergeTheOnes(bool resizeMidway) {
    AppHarness h(1, 320, 480);
    start(h, Screen::GAME);
    h.swipe({{{0, 0}}, {{1, 0}}});
    h.step(3);
    EXPECT_TRUE(h.grid().areTilesUpdating());
    if (resizeMidway) {
        // Tiles are sliding together and falling: the board changes scale under them.
        EXPECT_TRUE(h.platform().resize(320, 640));
    }
    EXPECT_GE(h.stepUntil([&] { return !h.grid().areTilesUpdating(); }), 0);
    h.wait(1.0);
    EXPECT_EQ(numora::checkSettledBoard(h.model(), h.grid()), "");
    if (resizeMidway) {
        // Every tile stands on its cell of the board as it is drawn now, at the tall shape's scale.
        for (int x = 0; x < 5; ++x) {
            for (int y = 0; y < 5; ++y) {
                const numora::TileNode* tile = h.tileAt(x, y);
                if (!tile) {
                    ADD_FAILURE() << "no tile at " << x << "," << y;
                    continue;
                }
                EXPECT_EQ(tile->getPosition(),
                          h.grid().getTileCoordinatesForTilePosition(Vec2(float(x), float(y))));
                EXPECT_EQ(tile->getScale(), 1.06f);
            }
        }
    }
    return {h.numbers(), h.model().getCurrentScore()};
}

TEST(Resize, AResizeInTheMiddleOfAMergeLetsItFinishOnTheNewBoard) {
    const AfterMerge still = mergeTheOnes(false);
    const AfterMerge resized = mergeTheOnes(true);
    EXPECT_GT(still.score, kScore);
    EXPECT_EQ(resized.numbers, still.numbers);
    EXPECT_EQ(resized.score, still.score);
}

}  // namespace
