// What the game layer does in every screen: the heartbeat and the back key.
#include <gtest/gtest.h>

#include "board/GridNode.h"
#include "engine/scene/Director.h"
#include "screens/GameLayer.h"
#include "screens/GameNode.h"
#include "screens/MenuNode.h"
#include "screens/PauseNode.h"
#include "screens/TutorialNode.h"
#include "support/AppHarness.h"

namespace {

using testsupport::AppHarness;
using Names = std::vector<std::string>;

// At 60 frames a second, 100 seconds are 6000 frames. A launch that stays on the menu sends no
// trackEvent of its own, so each one seen here is the heartbeat. Checking frame 12000 as well
// shows that the second period is as long as the first.
TEST(Heartbeat, GoesOutOnTheFrameTheFrameTimeReaches100SecondsAndEvery100After) {
    AppHarness h;
    ASSERT_TRUE(h.launch());
    h.step(5999);
    EXPECT_TRUE(h.messages().named("trackEvent").empty());
    h.step();
    ASSERT_EQ(h.messages().events(), Names{"Game/Update"});
    EXPECT_EQ(h.messages().named("trackEvent")[0].frame, 6000);
    h.step(5999);
    EXPECT_EQ(h.messages().events().size(), 1u);
    h.step();
    EXPECT_EQ(h.messages().events(), (Names{"Game/Update", "Game/Update"}));
    EXPECT_EQ(h.messages().named("trackEvent")[1].frame, 12000);
}

TEST(Heartbeat, ALongFrameSendsOneEventAndTheCountdownStartsAgain) {
    AppHarness h;
    ASSERT_TRUE(h.launch());
    // One 250-second frame spans two full periods, yet a single event goes out and the timer
    // returns to a full 100. The excess 150 seconds are dropped, not carried into the next
    // countdown.
    engine::Director::shared().mainLoop(250.0);
    EXPECT_EQ(h.messages().events(), Names{"Game/Update"});
    EXPECT_FLOAT_EQ(h.layer().getUpdateEventTimer(), 100.0f);
}

// The back key (Escape in the window) and backspace only tell the native side, whatever is shown.
TEST(BackKey, OnlySendsBackButtonReceiverInEveryScreen) {
    AppHarness h;
    ASSERT_TRUE(h.launch());
    h.wait(1.0);
    numora::GameLayer& layer = h.layer();

    auto pressBackAndCheck = [&](const char* screen) {
        SCOPED_TRACE(screen);
        // The visible screens are recorded before the keys and compared a second after them, which
        // gives a transition started by a key time to show.
        const bool menu = layer.getMenuNode()->isVisible(), hud = layer.getGameNode()->isVisible(),
                   tutorial = layer.getTutorialNode()->isVisible(), pause = layer.getPauseNode()->isVisible();
        for (engine::KeyCode key : {engine::KeyCode::BACK, engine::KeyCode::BACKSPACE}) {
            const std::size_t before = h.messages().size();
            h.releaseKey(key);
            ASSERT_EQ(h.messages().size(), before + 1);
            EXPECT_EQ(h.messages().all().back().text, "{\"calling_method_name\":\"backButtonReceiver\"}");
        }
        // Enter is the control case: the message belongs to the two back keys and not to key
        // releases in general.
        const std::size_t before = h.messages().size();
        h.releaseKey(engine::KeyCode::ENTER);
        EXPECT_EQ(h.messages().size(), before);
        h.wait(1.0);
        EXPECT_EQ(layer.getMenuNode()->isVisible(), menu);
        EXPECT_EQ(layer.getGameNode()->isVisible(), hud);
        EXPECT_EQ(layer.getTutorialNode()->isVisible(), tutorial);
        EXPECT_EQ(layer.getPauseNode()->isVisible(), pause);
    };

    pressBackAndCheck("menu");
    // Each screen is opened from the previous one and given time to settle first; otherwise a
    // transition still running could change the recorded visibility and be blamed on the key.
    layer.showTutorial();
    h.wait(1.0);
    pressBackAndCheck("tutorial");
    layer.startGame(false);
    h.wait(1.0);
    pressBackAndCheck("playing");
    layer.showPause();
    h.wait(1.0);
    pressBackAndCheck("quit dialog");
    layer.showGameOver();
    // The wait is longer here because the game-over dialog takes 1.5 seconds to fade in.
    h.wait(2.0);
    pressBackAndCheck("game over");
}

}  // namespace
