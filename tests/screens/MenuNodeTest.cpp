/*
 * Runs the menu screen inside a whole launched app and checks what its buttons do. A test writes
 * any settings it needs, launches, then taps or presses at points on the screen and reads back the
 * messages sent to the native side, the sounds playing, the stored settings and the menu's
 * opacity. Timing matters throughout: fades last half a second, counted here as 30 frames, and
 * buttons answer only outside them. Two tests go around the touch path, one calling a button's
 * handler directly and one driving the fades by hand.
 */
#include <gtest/gtest.h>

#include "board/GridNode.h"
#include "board/TileNode.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Button.h"
#include "screens/GameLayer.h"
#include "screens/GameLinks.h"
#include "screens/GameNode.h"
#include "screens/MenuNode.h"
#include "screens/TutorialNode.h"
#include "support/AppHarness.h"

namespace {

using engine::Vec2;
using engine::ui::Button;
using testsupport::AppHarness;
using Names = std::vector<std::string>;

// Each test gets its own harness, not yet launched, so settings can still be written before the
// menu is built. The window's 400 x 600 pixels map to points at 1.25 pixels each: 400 / 1.25 = 320
// and 600 / 1.25 = 480.
class Menu : public ::testing::Test {
  protected:
    // The one-second wait outlasts the 0.5 s fade, so buttons answer when this returns. Messages
    // are cleared last, so tests count only what they cause themselves. A failed launch leaves
    // just this function, not the calling test.
    void launch() {
        ASSERT_TRUE(h.launch());
        h.wait(1.0);
        h.messages().clear();
    }
    numora::MenuNode& menu() { return h.menu(); }
    std::vector<std::string> audibleFiles() {
        std::vector<std::string> files;
        for (const auto& p : h.sounds().audible()) files.push_back(p.file);
        return files;
    }

    AppHarness h{1, 400, 600};  // 320 x 480 points
};

TEST_F(Menu, ButtonsAreLaidOutAroundTheCentreLine) {
    launch();
    numora::MenuNode& m = menu();
    const engine::Rect start = m.getStartButton()->getBoundingBox(),
                       help = m.getHelpButton()->getBoundingBox();
    EXPECT_FLOAT_EQ(start.getMinY(), 240.0f);
    EXPECT_FLOAT_EQ(start.getMidX(), 160.0f);
    EXPECT_FLOAT_EQ(help.getMaxY(), 220.0f);
    // The bottom row: 0.12 of the height, spanning the how-to-play button's width.
    const engine::Rect sound = m.getSoundButton()->getBoundingBox(),
                       rate = m.getRateButton()->getBoundingBox(),
                       board = m.getLeaderboardButton()->getBoundingBox();
    // 0.12 x 480 = 57.6.
    EXPECT_FLOAT_EQ(sound.getMinY(), 57.6f);
    EXPECT_FLOAT_EQ(sound.getMinX(), help.getMinX());
    EXPECT_FLOAT_EQ(rate.getMaxX(), help.getMaxX());
    EXPECT_FLOAT_EQ(board.getMidX(), 160.0f);
    EXPECT_EQ(m.getStartButton()->getZoomScale(), -0.05f);
    EXPECT_TRUE(m.isTouchEnabled());
}

TEST_F(Menu, TheSoundButtonSwitchesEffectsAndKeepsTheChoice) {
    launch();
    Button* sound = menu().getSoundButton();
    h.tapNode(sound);
    EXPECT_EQ(h.sounds().getEffectsVolume(), 0.0f);
    // Read straight after the tap, while the click can still be heard.
    ASSERT_EQ(audibleFiles(), Names{"fx_click.wav"});
    EXPECT_EQ(h.sounds().audible()[0].volume, 1.0f);  // the click starts before the volume drops
    EXPECT_EQ(h.messages().events(), Names{"Button/Audio Off"});
    h.settings().reload();  // flushed
    EXPECT_TRUE(h.settings().getBoolForKey("qv_audio_disabled"));

    h.tapNode(sound);
    EXPECT_EQ(h.sounds().getEffectsVolume(), 1.0f);
    EXPECT_EQ(h.messages().events(), (Names{"Button/Audio Off", "Button/Audio On"}));
    h.settings().reload();
    // The default of true is returned for a missing key, so this passes only if false was really
    // stored.
    EXPECT_FALSE(h.settings().getBoolForKey("qv_audio_disabled", true));
}

TEST_F(Menu, StartedWithSoundOffTheButtonShowsOffAndEffectsAreMuted) {
    // Has to be stored before the launch, because the menu picks its image and the volume while
    // starting.
    h.settings().setBoolForKey("qv_audio_disabled", true);
    h.settings().flush();
    launch();
    EXPECT_EQ(h.sounds().getEffectsVolume(), 0.0f);
    Button* sound = menu().getSoundButton();
    engine::Texture* off = sound->getShownImage()->getTexture();
    // A null here would make the texture comparisons below meaningless.
    ASSERT_NE(off, nullptr);
    // Pressed, it still shows the off image.
    h.press(AppHarness::centreOf(sound));
    EXPECT_EQ(sound->getShownImage()->getTexture(), off);
    h.release(AppHarness::centreOf(sound));
    // Back on: the normal image changes, the pressed one stays "off".
    EXPECT_EQ(h.sounds().getEffectsVolume(), 1.0f);
    engine::Texture* on = sound->getShownImage()->getTexture();
    EXPECT_NE(on, off);
    h.press(AppHarness::centreOf(sound));
    EXPECT_EQ(sound->getShownImage()->getTexture(), off);
    h.release(AppHarness::centreOf(sound));
}

TEST_F(Menu, RateAndLeaderboardAskTheNativeSideAndTheMenuStays) {
    launch();
    h.tapNode(menu().getRateButton());
    h.tapNode(menu().getLeaderboardButton());
    // Each tap sends two messages, the tracking event first and then the request itself.
    EXPECT_EQ(h.messages().names(),
              (Names{"trackEvent", "openUrlReceiver", "trackEvent", "openLeaderboardReceiver"}));
    EXPECT_EQ(h.messages().events(), (Names{"Button/Rate", "Button/Leaderboard"}));
    EXPECT_EQ(h.messages().named("openUrlReceiver")[0].params()["url"].asString(),
              numora::GameLinks::storePage());
    EXPECT_EQ(h.messages().named("openLeaderboardReceiver")[0].params()["leaderboard"].asInt(), 1);
    EXPECT_EQ(audibleFiles(), (Names{"fx_click.wav", "fx_click.wav"}));
    // Twice the length of a fade, so a fade-out started by either tap would be over and visible in
    // the checks below.
    h.wait(1.0);
    EXPECT_TRUE(menu().isVisible());
    EXPECT_EQ(menu().getOpacity(), 255);
}

TEST_F(Menu, HowToPlayShowsTheTutorialEveryTime) {
    // With the tutorial marked as seen, only the help button's own request can bring it up.
    h.settings().setBoolForKey("qv_tutorialAlreadyShown", true);
    launch();
    h.tapNode(menu().getHelpButton());
    EXPECT_EQ(audibleFiles(), (Names{"fx_click.wav", "fx_whoosh.wav"}));
    EXPECT_EQ(h.messages().events(), Names{"Button/Tutorial"});
    // The tutorial waits for the menu's 0.5 s fade (counting the release frame).
    h.step(10);
    EXPECT_TRUE(menu().isVisible());
    EXPECT_LT(menu().getOpacity(), 255);
    EXPECT_FALSE(h.hud().isVisible());
    EXPECT_FALSE(h.grid().isTutorialOn());
    // 10 + 18 steps and the release frame make 29 of the fade's 30 frames, so nothing may have
    // changed yet; the single step after this is the 30th.
    h.step(18);
    EXPECT_FALSE(h.hud().isVisible());
    EXPECT_FALSE(h.grid().isTutorialOn());
    h.step();
    EXPECT_TRUE(h.hud().isVisible());
    EXPECT_TRUE(h.grid().isTutorialOn());
    EXPECT_TRUE(h.layer().getTutorialNode()->isVisible());
    EXPECT_FALSE(menu().isVisible());
}

TEST_F(Menu, TwoQuickTapsOnNewGameStartOneGame) {
    // Marked as seen so that the tap leads to a game and not to the tutorial.
    h.settings().setBoolForKey("qv_tutorialAlreadyShown", true);
    launch();
    h.tapNode(menu().getStartButton());
    // Lands in the fade-out begun by the first tap, when the buttons are already off. A second
    // event or click would show that it got through.
    h.tapNode(menu().getStartButton());
    h.wait(1.0);
    EXPECT_EQ(h.messages().events(), Names{"Game/New Game"});
    EXPECT_EQ(audibleFiles(), (Names{"fx_click.wav", "fx_whoosh.wav"}));
}

TEST_F(Menu, NothingActsDuringTheFadeInOrOnAReleaseOffTheButton) {
    launch();
    // Slid off before the release: a cancel, not a release.
    const Vec2 rate = AppHarness::centreOf(menu().getRateButton());
    h.press(rate);
    h.release(rate + Vec2(0, 100));
    EXPECT_EQ(h.messages().size(), 0u);

    // Fades the menu out so that showMenu has a real fade-in to run.
    menu().deactivate();
    h.wait(0.5);
    EXPECT_FALSE(menu().isVisible());
    h.layer().showMenu();
    EXPECT_EQ(h.messages().names(), Names{"hideBanner"});
    // A third of the way through the 30-frame fade-in.
    h.step(10);
    h.tapNode(menu().getRateButton());  // still fading in
    // Still only the hideBanner sent by showMenu.
    EXPECT_EQ(h.messages().size(), 1u);
    h.wait(0.5);
    h.tapNode(menu().getRateButton());
    EXPECT_EQ(h.messages().names(), (Names{"hideBanner", "trackEvent", "openUrlReceiver"}));
}

// Every one of the five buttons, not only new game, is off from the start of a fade-out to the end
// of the next fade-in.
TEST_F(Menu, EveryButtonIsOffFromAFadeOutsStartToTheNextFadeInsEnd) {
    launch();
    const std::vector<Button*> buttons = {menu().getStartButton(), menu().getHelpButton(),
                                          menu().getSoundButton(), menu().getLeaderboardButton(),
                                          menu().getRateButton()};
    // Flags come back in the order of the buttons list, so a failure shows which button differs.
    auto touchable = [&] {
        std::vector<bool> on;
        for (Button* b : buttons) on.push_back(b->isTouchEnabled());
        return on;
    };
    const std::vector<bool> allOn(5, true), allOff(5, false);
    EXPECT_EQ(touchable(), allOn);
    EXPECT_FLOAT_EQ(menu().deactivate(), 0.5f);
    // Checked before any frame is stepped: the buttons go off in the call itself, not on the
    // fade's first frame.
    EXPECT_EQ(touchable(), allOff);
    h.wait(0.5);
    EXPECT_FALSE(menu().isVisible());
    EXPECT_FLOAT_EQ(menu().activate(), 0.5f);
    // Covers frames 1 to 29; the step after the loop is the 30th, when the fade ends and the
    // buttons come back together.
    for (int frame = 1; frame < 30; ++frame) {
        h.step();
        ASSERT_EQ(touchable(), allOff) << "frame " << frame << " of the fade-in";
    }
    h.step();
    EXPECT_EQ(menu().getOpacity(), 255);
    EXPECT_EQ(touchable(), allOn);
}

TEST_F(Menu, AHiddenOrTransparentMenuIgnoresItsButtons) {
    launch();
    // Called directly, as a stray event would reach them.
    menu().setOpacity(0);
    // Opacity and visibility are tried one at a time, each with the other in its normal state, so
    // both conditions are proved separately.
    menu().rateButtonTouch(nullptr, engine::ui::TouchEventType::ENDED);
    menu().setOpacity(255);
    menu().setVisible(false);
    menu().rateButtonTouch(nullptr, engine::ui::TouchEventType::ENDED);
    menu().setVisible(true);
    // The menu is fully shown again, but a touch that only begins must not act.
    menu().rateButtonTouch(nullptr, engine::ui::TouchEventType::BEGAN);
    EXPECT_EQ(h.messages().size(), 0u);
    menu().rateButtonTouch(nullptr, engine::ui::TouchEventType::ENDED);
    // One accepted release gives the tracking event and the link request.
    EXPECT_EQ(h.messages().size(), 2u);
}

TEST_F(Menu, WhileShownItTakesEveryTouchSoTheBoardBeneathGetsNone) {
    launch();
    h.layer().getGameNode()->setVisible(true);  // the board would answer if it were reached
    h.layer().getGridNode()->startGame(false);
    h.messages().clear();
    h.press(h.cellPoint(2, 2));
    // The press at cell (2, 2) must stop at the menu, so that tile keeps state 1 like the rest.
    for (auto* tile : h.grid().getTiles()) EXPECT_EQ(tile->getState(), 1);
}

}  // namespace
