/*
 * Launches the game in a test harness and checks its top layer from outside: the drawing order of
 * the screens, their fades, the white flash, the interstitial and share messages, the screenshot
 * file and the halt in the background. The tests advance the frames by hand, 60 to a second of
 * fade, so an end can be pinned to one exact frame. Effects outside the scene are read back from
 * the recorded messages, the settings store and the data folder. The message tests empty the
 * record before the call they check, so that only its own messages are compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/scene/LayerGradient.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "screens/GameLayer.h"
#include "screens/GameNode.h"
#include "screens/GameoverNode.h"
#include "screens/MenuNode.h"
#include "screens/NumoraApplication.h"
#include "screens/PauseNode.h"
#include "screens/TutorialNode.h"
#include "screens/VictoryNode.h"
#include "support/AppHarness.h"

namespace {

using testsupport::AppHarness;

class GameLayerTest : public ::testing::Test {
  protected:
    // A fatal failure in SetUp skips the test's body, so the tests can use h.layer() without
    // checking the launch again.
    void SetUp() override { ASSERT_TRUE(h.launch()); }
    AppHarness h;
};

TEST_F(GameLayerTest, ScreensAreChildrenInDrawingOrderUnderTheFlash) {
    numora::GameLayer& layer = h.layer();
    const auto& children = layer.getChildren();
    // The indexes below go up to 7, so a wrong count has to end the test here.
    ASSERT_EQ(children.size(), 8u);
    auto* gradient = dynamic_cast<engine::LayerGradient*>(children[0]);
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getStartColor(), engine::Color4B(215, 215, 215, 255));
    EXPECT_EQ(gradient->getEndColor(), engine::Color4B(247, 247, 247, 255));
    EXPECT_EQ(children[1], layer.getGameNode());
    EXPECT_EQ(children[2], layer.getMenuNode());
    EXPECT_EQ(children[3], layer.getTutorialNode());
    EXPECT_EQ(children[4], layer.getPauseNode());
    EXPECT_EQ(children[5], layer.getGameoverNode());
    EXPECT_EQ(children[6], layer.getVictoryNode());
    EXPECT_EQ(children[7], layer.getWhiteView());
    EXPECT_EQ(layer.getPauseNode()->gameLayer, &layer);
    // The one-pixel flash covers exactly the visible area.
    const engine::Rect box = layer.getWhiteView()->getBoundingBox();
    EXPECT_NEAR(box.origin.x, 0.0f, 1e-3f);
    EXPECT_NEAR(box.origin.y, 0.0f, 1e-3f);
    EXPECT_NEAR(box.size.width, 320.0f, 1e-3f);
    // The width is fixed at 320 and the height follows the 960 to 540 shape: 320 * 960 / 540 is
    // about 568.9.
    EXPECT_NEAR(box.size.height, 320.0f * 960.0f / 540.0f, 1e-2f);
}

TEST_F(GameLayerTest, ScreensFadeWithTheirOwnDurations) {
    numora::GameLayer& layer = h.layer();
    // One row of the fade table. The calls are wrapped in functions because they go to different
    // node classes; in and out are the seconds that activate() and deactivate() must return, and
    // the lengths of the fades that follow.
    struct Screen {
        const char* name;
        std::function<float()> activate, deactivate;
        engine::Node* node;
        float in, out;
    };
    const Screen screens[] = {
        {"tutorial", [&] { return layer.getTutorialNode()->activate(); },
         [&] { return layer.getTutorialNode()->deactivate(); }, layer.getTutorialNode(), 0.5f, 0.5f},
        {"pause", [&] { return layer.getPauseNode()->activate(); },
         [&] { return layer.getPauseNode()->deactivate(); }, layer.getPauseNode(), 0.5f, 0.5f},
        {"game over", [&] { return layer.getGameoverNode()->activate(); },
         [&] { return layer.getGameoverNode()->deactivate(); }, layer.getGameoverNode(), 1.5f, 0.5f},
        {"victory", [&] { return layer.getVictoryNode()->activate(); },
         [&] { return layer.getVictoryNode()->deactivate(); }, layer.getVictoryNode(), 0.5f, 0.5f},
        {"hud", [&] { return layer.getGameNode()->activate(); },
         [&] { return layer.getGameNode()->deactivate(); }, layer.getGameNode(), 0.5f, 0.5f},
    };
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.name);
        // An exact comparison is fine here: 0.5 and 1.5 have no rounding error as floats.
        EXPECT_EQ(s.activate(), s.in);
        EXPECT_TRUE(s.node->isVisible());
        // Stops one frame short of the end. For 0.5 s that is 30 - 1 = 29 frames, for the 1.5 s of
        // the game over screen 90 - 1 = 89; the single step after it must bring full opacity.
        h.step(static_cast<int>(s.in * 60) - 1);
        EXPECT_LT(s.node->getOpacity(), 255);
        h.step();
        EXPECT_EQ(s.node->getOpacity(), 255);
        EXPECT_EQ(s.deactivate(), s.out);
        h.step(static_cast<int>(s.out * 60) - 1);
        // A screen stays visible through its whole fade-out and is hidden only by the last frame,
        // together with opacity 0.
        EXPECT_TRUE(s.node->isVisible());
        h.step();
        EXPECT_EQ(s.node->getOpacity(), 0);
        EXPECT_FALSE(s.node->isVisible());
    }
}

// The pacing rule: the game numbered c (stored count + 1) loads at its start and shows at its end
// when c is a multiple of the frequency; every end stores c. Frequencies below 1 mean none.
TEST_F(GameLayerTest, InterstitialPacing) {
    // The count is the one stored before the game, so the game in question is count + 1. An absent
    // frequency is kept apart from 0: absent shows at every game, 0 at none.
    struct Row {
        const char* what;
        bool hasFrequency;
        float frequency;
        int count;
        bool shown;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Frequencies are cut to whole numbers: 3.9 becomes 3, so count 4 gives game 5 (5 % 3 = 2, not
    // due) and count 5 gives game 6 (6 % 3 = 0, due). The negative row uses count 2 because game 3
    // is a multiple of -3, so only the rule for values below 1 keeps it from showing.
    const Row rows[] = {
        {"absent: every game", false, 0, 0, true},
        {"absent, later game", false, 0, 7, true},
        {"3.9 is 3; game 5 is not due", true, 3.9f, 4, false},
        {"3.9 is 3; game 6 is due", true, 3.9f, 5, true},
        {"2, game 2", true, 2.0f, 1, true},
        {"0.5 is below 1: none", true, 0.5f, 0, false},
        {"0: none", true, 0.0f, 5, false},
        {"negative: none", true, -3.0f, 2, false},
        // The store refuses a value its file cannot hold, so the frequency stays absent.
        {"not a number: refused, so every game", true, nan, 2, true},
        {"huge: the largest int", true, 1e20f, 2, false},
    };
    numora::GameLayer& layer = h.layer();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        auto& store = h.settings();
        // The rows share one store. Without this the absent and not-a-number rows would run on the
        // frequency left by the row before.
        store.removeKey("qv_interstitialFrequency");
        if (r.hasFrequency) store.setFloatForKey("qv_interstitialFrequency", r.frequency);
        store.setIntegerForKey("qv_match_count", r.count);
        h.messages().clear();

        // Start and end must decide about the same game. That works because loading leaves the
        // count alone and only displaying moves it on, so the order of these two calls matters.
        layer.loadInterstitialIfNeeded();
        EXPECT_EQ(h.messages().names(),
                  r.shown ? std::vector<std::string>{"loadInterstitial"} : std::vector<std::string>{});
        EXPECT_EQ(store.getIntegerForKey("qv_match_count"), r.count);  // a start counts nothing

        h.messages().clear();
        layer.displayInterstitialIfNeeded();
        EXPECT_EQ(h.messages().names(),
                  r.shown ? std::vector<std::string>{"displayInterstitial"} : std::vector<std::string>{});
        // Reading the store again from its file drops what is only in memory, so the new count is
        // found below only if it was written out.
        store.reload();  // flushed
        EXPECT_EQ(store.getIntegerForKey("qv_match_count"), r.count + 1);
    }
}

TEST_F(GameLayerTest, AFlashFadesFromWhiteAndASecondOneStartsAgain) {
    engine::Sprite* flash = h.layer().getWhiteView();
    h.layer().blinkWhiteView();
    EXPECT_TRUE(flash->isVisible());
    EXPECT_EQ(flash->getOpacity(), 255);
    h.step(10);
    // Sine-in: slow at first.
    EXPECT_GT(flash->getOpacity(), 200);
    // The fade takes 30 frames, so this is a third of the way: sine-in leaves 255 * cos(30
    // degrees), about 221, where an even fade would already be at 170.
    EXPECT_LT(flash->getOpacity(), 255);
    h.layer().blinkWhiteView();
    EXPECT_EQ(flash->getOpacity(), 255);
    // The second flash replaces the first one's action. Were both running, the older would end 10
    // frames early and hide the sprite.
    EXPECT_EQ(flash->getNumberOfRunningActions(), 1u);
    h.step(29);
    EXPECT_TRUE(flash->isVisible());
    h.step();
    EXPECT_EQ(flash->getOpacity(), 0);
    EXPECT_FALSE(flash->isVisible());
}

TEST_F(GameLayerTest, AShareFlashesAndSendsTheTextsWithoutThePath) {
    h.messages().clear();
    h.layer().shareScreenshotWithTitleMessage("Numora", "I got to 9!");
    EXPECT_TRUE(h.layer().getWhiteView()->isVisible());
    // Guards the access to the first message below.
    ASSERT_EQ(h.messages().size(), 1u);
    EXPECT_EQ(h.messages().all()[0].text,
              "{\"calling_method_name\":\"shareReceiver\",\"calling_method_params\":"
              "{\"message\":\"I got to 9!\",\"title\":\"Numora\"}}");
    // Nothing is written for a share.
    EXPECT_FALSE(engine::FileUtils::shared().isDirectoryExist(h.dataDir() + "exports"));
}

TEST_F(GameLayerTest, TheFirstScreenshotMakesTheExportsFolder) {
    const std::string dir = h.dataDir() + "exports";
    EXPECT_EQ(numora::GameLayer::screenshotDirectory(), dir);
    EXPECT_EQ(numora::GameLayer::screenshotPath(), dir + "/nmr_screenshot.png");
    h.layer().takeScreenshot();
    // Checked before any frame has run: the folder is made by the call itself, while the picture
    // is looked for only after a frame and the wait for captures.
    EXPECT_TRUE(engine::FileUtils::shared().isDirectoryExist(dir));
    h.step();
    h.waitForCaptures();
    h.step();
    EXPECT_TRUE(engine::FileUtils::shared().isFileExist(dir + "/nmr_screenshot.png"));
    h.layer().takeScreenshot();  // the folder is reused
    h.step();
    h.waitForCaptures();
    EXPECT_TRUE(engine::FileUtils::shared().isFileExist(dir + "/nmr_screenshot.png"));
}

TEST_F(GameLayerTest, BackgroundAndForegroundStopAndRestartTheFrames) {
    h.app().applicationDidEnterBackground();
    const long before = h.frame();
    const float timer = h.layer().getUpdateEventTimer();
    h.step(10);
    EXPECT_EQ(h.frame(), before);
    EXPECT_EQ(h.layer().getUpdateEventTimer(), timer);
    h.app().applicationWillEnterForeground();
    h.step();
    // Exactly one more: the ten steps asked for in the background are dropped, not made up for
    // afterwards.
    EXPECT_EQ(h.frame(), before + 1);
}

}  // namespace
