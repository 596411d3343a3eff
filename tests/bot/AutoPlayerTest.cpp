// The bot and where it puts its finger: on a button where the button is drawn and a touch reaches
// it, in any window the command line accepts (64 to 8192 a side).
#include <gtest/gtest.h>

#include <string>

#include "bot/AutoPlayer.h"
#include "drive/TouchPoint.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "screens/GameLayer.h"
#include "screens/GameNode.h"
#include "screens/MenuNode.h"
#include "support/AppHarness.h"

namespace {

using engine::Vec2;
using numora::AutoPlayer;
using testsupport::AppHarness;

int countNamed(AppHarness& h, const std::string& name) {
    int n = 0;
    for (const auto& m : h.messages().all()) n += m.name() == name;
    return n;
}

struct Window {
    int width, height;
};

// With the fixed-width design a window 8192 x 64 shows a strip of the scene 2.5 points high: the
// new-game button's centre lies under the leaderboard button there, and the how-to-play button
// is below the window.
const Window kWindows[] = {{540, 960}, {405, 720}, {8192, 64}, {2000, 400}, {64, 8192}};

TEST(TouchPoint, IsTheCentreOfAFreeButtonAndElseAPointOfItThatNothingCovers) {
    for (const Window& w : kWindows) {
        SCOPED_TRACE(std::to_string(w.width) + "x" + std::to_string(w.height));
        AppHarness h(1, w.width, w.height);
        ASSERT_TRUE(h.launch());
        h.wait(1.0);  // the menu's buttons answer once it has faded in
        numora::MenuNode& menu = h.menu();
        engine::ui::Button* start = menu.getStartButton();
        const engine::ui::Button* others[] = {menu.getHelpButton(), menu.getSoundButton(),
                                              menu.getLeaderboardButton(), menu.getRateButton()};
        Vec2 point;
        ASSERT_TRUE(numora::findTouchPoint(*start, point));
        EXPECT_TRUE(start->hitTest(point));
        for (const engine::ui::Button* other : others) EXPECT_FALSE(other->hitTest(point));
        const engine::Size visible = engine::Director::shared().getVisibleSize();
        EXPECT_TRUE(point.y >= 0.0f && point.y <= visible.height && point.x >= 0 && point.x <= visible.width)
            << point.x << ", " << point.y << " is off the screen";
        const Vec2 centre = AppHarness::centreOf(start);
        const bool centreFree = !menu.getLeaderboardButton()->hitTest(centre) && centre.y <= visible.height;
        if (centreFree) {
            EXPECT_EQ(point, centre) << "a free button is touched at its centre";
        }
    }
}

TEST(TouchPoint, AButtonCoveredEverywhereHasNone) {
    AppHarness h;
    ASSERT_TRUE(h.launch());
    h.wait(1.0);
    // A full-screen panel that takes touches, drawn above the menu.
    auto* cover = engine::ui::Layout::create();
    cover->setContentSize(engine::Director::shared().getVisibleSize());
    cover->setTouchEnabled(true);
    h.scene()->addChild(cover, 100);
    Vec2 point;
    EXPECT_FALSE(numora::findTouchPoint(*h.menu().getStartButton(), point));
    cover->setVisible(false);
    EXPECT_TRUE(numora::findTouchPoint(*h.menu().getStartButton(), point));
    // Hidden buttons are not drawn, so there is nothing to touch.
    h.menu().setVisible(false);
    EXPECT_FALSE(numora::findTouchPoint(*h.menu().getStartButton(), point));
}

// The bot on the menu taps new game and a game starts, whatever the window's shape; it never
// presses another button on the way.
TEST(AutoPlayer, StartsAGameFromTheMenuInAnyWindow) {
    for (const Window& w : kWindows) {
        SCOPED_TRACE(std::to_string(w.width) + "x" + std::to_string(w.height));
        AppHarness h(1, w.width, w.height);
        ASSERT_TRUE(h.launch());
        AutoPlayer bot(AutoPlayer::soakPace());
        bot.afterFrame(0);
        const int frames = h.stepUntil(
            [&] {
                bot.afterFrame(static_cast<uint64_t>(h.frame()));
                return AutoPlayer::isShown(h.layer().getGameNode()) && !AutoPlayer::isShown(&h.menu());
            },
            600);
        EXPECT_GE(frames, 0) << "no game started";
        EXPECT_EQ(countNamed(h, "openLeaderboardReceiver"), 0);
        EXPECT_EQ(countNamed(h, "openUrlReceiver"), 0);
        EXPECT_TRUE(bot.stuck().empty()) << bot.stuck();
    }
}

// A bot that cannot reach the button says so (the soak stops with it) rather than tapping
// whatever lies on top.
TEST(AutoPlayer, SaysWhenNoTouchReachesTheButtonItNeeds) {
    AppHarness h;
    ASSERT_TRUE(h.launch());
    auto* cover = engine::ui::Layout::create();
    cover->setContentSize(engine::Director::shared().getVisibleSize());
    cover->setTouchEnabled(true);
    h.scene()->addChild(cover, 100);
    AutoPlayer bot(AutoPlayer::soakPace());
    for (int i = 0; i < 120; ++i) {
        bot.afterFrame(static_cast<uint64_t>(h.frame()));
        h.step();
    }
    EXPECT_NE(bot.stuck().find("new-game button"), std::string::npos) << bot.stuck();
    EXPECT_TRUE(AutoPlayer::isShown(&h.menu()));
    cover->removeFromParent();
    const int frames = h.stepUntil([&] {
        bot.afterFrame(static_cast<uint64_t>(h.frame()));
        return !AutoPlayer::isShown(&h.menu());
    });
    EXPECT_GE(frames, 0);
    EXPECT_TRUE(bot.stuck().empty()) << bot.stuck();
}

}  // namespace
