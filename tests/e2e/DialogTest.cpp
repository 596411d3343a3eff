// The three dialogs over the game (quit, game over, victory): where everything is drawn on both
// screen shapes, the fades and when the buttons take touches, what each button plays, sends and
// does, and the two share texts with the picture and the white flash.
#include <gtest/gtest.h>

#include <functional>

#include "board/GridNode.h"
#include "board/TileNode.h"
#include "e2e/ScreensFixture.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Texture.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/FileUtils.h"
#include "engine/ui/Button.h"
#include "model/GridModel.h"
#include "screens/GameLinks.h"

namespace {

using engine::Vec2;
using engine::ui::Button;
using screenstest::AppHarness;
using screenstest::kLastMove;
using screenstest::kWinning;
using screenstest::Names;
using screenstest::ScreensTest;

// The size test comes first because text.size() - end.size() is unsigned and would wrap round for
// a text shorter than the ending.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
// A missing sprite or texture gives an empty string, so a wrong picture shows up as a failed
// expectation with a message and not as a crash.
std::string imageOf(const engine::Sprite* sprite) {
    return sprite && sprite->getTexture() ? sprite->getTexture()->getPath() : std::string();
}
std::string imageOf(const Button* button) { return imageOf(button->getShownImage()); }

// The children of a dialog that are plain sprites, in order of addition.
std::vector<engine::Sprite*> spritesOf(engine::Node* dialog) {
    // The cast drops buttons and other children, and the order of addition is kept. Callers rely
    // on that order: index 0 is the shade and index 1 the panel, which expectFrame checks.
    std::vector<engine::Sprite*> sprites;
    for (engine::Node* child : dialog->getChildren())
        if (auto* s = dynamic_cast<engine::Sprite*>(child)) sprites.push_back(s);
    return sprites;
}

// [SECTION] Layouts, on a narrow 9:16 screen and a normal 2:3 one

struct Screen {
    int width, height;
};

class DialogLayout : public ::testing::TestWithParam<Screen> {
  protected:
    // The visible size is read in SetUp only after the launch has succeeded. If the launch fails,
    // the fatal assertion there keeps the test body from running.
    DialogLayout() : h(1, GetParam().width, GetParam().height) {}
    void SetUp() override {
        ASSERT_TRUE(h.launch());
        visible = engine::Director::shared().getVisibleSize();
    }
    // The shade and the panel of every dialog, and its own settings.
    void expectFrame(engine::Node* dialog, const std::string& panelImage) {
        // With cascading opacity, one fade on the dialog carries its shade, panel and buttons
        // along.
        EXPECT_TRUE(dialog->isCascadeOpacityEnabled());
        EXPECT_EQ(dialog->getContentSize().width, visible.width);
        EXPECT_EQ(dialog->getContentSize().height, visible.height);
        // The dialog itself takes touches over the whole visible size, which is what keeps a tap
        // on the shade from reaching the board below.
        EXPECT_TRUE(static_cast<engine::ui::Widget*>(dialog)->isTouchEnabled());
        const std::vector<engine::Sprite*> sprites = spritesOf(dialog);
        // Guards the two indexed reads below. A failed ASSERT leaves only this helper, so the
        // calling test still goes on to its own button checks.
        ASSERT_GE(sprites.size(), 2u);
        engine::Sprite* shade = sprites[0];
        EXPECT_TRUE(endsWith(imageOf(shade), "whiteDot.png"));
        EXPECT_EQ(shade->getContentSize().width, visible.width);
        EXPECT_EQ(shade->getContentSize().height, visible.height);
        EXPECT_EQ(shade->getPosition(), Vec2(visible.width * 0.5f, visible.height * 0.5f));
        EXPECT_EQ(shade->getAnchorPoint(), Vec2(0.5f, 0.5f));
        EXPECT_EQ(shade->getColor(), engine::Color3B(0, 0, 0));
        EXPECT_EQ(shade->getOpacity(), 128);
        engine::Sprite* panel = sprites[1];
        EXPECT_TRUE(endsWith(imageOf(panel), panelImage)) << imageOf(panel);
        EXPECT_EQ(panel->getPosition(), Vec2(visible.width * 0.5f, visible.height * 0.5f));
        // Shade first, then the panel, then the buttons.
        EXPECT_EQ(dialog->getChildren()[0], shade);
        EXPECT_EQ(dialog->getChildren()[1], panel);
    }
    // The position is that of the anchor point, not always of the centre: with anchor (0, 0.5) it
    // is the middle of the left edge. The button must also be off here, since no dialog has been
    // opened yet and buttons take touches only once a fade-in has ended.
    void expectButton(Button* button, const std::string& image, Vec2 anchor, Vec2 position) {
        EXPECT_TRUE(endsWith(imageOf(button), image)) << imageOf(button);
        EXPECT_EQ(button->getAnchorPoint(), anchor);
        EXPECT_NEAR(button->getPositionX(), position.x, 1e-3f);
        EXPECT_NEAR(button->getPositionY(), position.y, 1e-3f);
        EXPECT_FLOAT_EQ(button->getZoomScale(), -0.05f);
        EXPECT_FALSE(button->isTouchEnabled());
    }

    AppHarness h;
    engine::Size visible;
};

TEST_P(DialogLayout, QuitDialogHasNoLeftAndYesRightTwentyPointsApartBelowTheCentre) {
    numora::PauseNode& pause = *h.layer().getPauseNode();
    expectFrame(&pause, "dialog_quit.png");
    EXPECT_EQ(pause.gameLayer, &h.layer());
    const float cx = visible.width * 0.5f, cy = visible.height * 0.5f;
    // Yes hangs from its left edge and No from its right edge, so the gap is 20 points whatever
    // the widths of the pictures. With cx = 160 the facing edges lie at 170 and 150.
    expectButton(pause.getYesButton(), "button_yes.png", Vec2(0, 0.5f), Vec2(cx + 10, cy - 60));
    expectButton(pause.getNoButton(), "button_no.png", Vec2(1, 0.5f), Vec2(cx - 10, cy - 60));
    EXPECT_EQ(pause.getChildren()[2], pause.getYesButton());
    EXPECT_EQ(pause.getChildren()[3], pause.getNoButton());
}

TEST_P(DialogLayout, GameOverDialogHasRetryLeftOfCentreAndShareTwelvePointsRightOfIt) {
    numora::GameoverNode& dialog = *h.layer().getGameoverNode();
    expectFrame(&dialog, "dialog_game_over.png");
    EXPECT_EQ(dialog.gameLayer, &h.layer());
    const float cx = visible.width * 0.5f, cy = visible.height * 0.5f;
    Button* retry = dialog.getPlayButton();
    Button* share = dialog.getShareButton();
    expectButton(retry, "button_retry.png", Vec2(0.5f, 0.5f), Vec2(cx - 33, cy - 60));
    // Share is placed from the real widths of both pictures. With a retry 60 wide and a share 40
    // wide, share's centre is cx - 33 + 20 + 30 + 12 = cx + 29; its left edge is then cx + 9, and
    // retry's right edge cx - 3, which is 12 apart.
    const float pw = retry->getContentSize().width, sw = share->getContentSize().width;
    expectButton(share, "button_share_mini.png", Vec2(0.5f, 0.5f),
                 Vec2(cx - 33 + sw * 0.5f + pw * 0.5f + 12, cy - 60));
    // The gap between their edges.
    EXPECT_NEAR((share->getPositionX() - sw * 0.5f) - (retry->getPositionX() + pw * 0.5f), 12.0f, 1e-3f);
}

TEST_P(DialogLayout, VictoryDialogHasContinueOnThePanelsBottomEdgeAndShareAboveTheCentre) {
    numora::VictoryNode& dialog = *h.layer().getVictoryNode();
    expectFrame(&dialog, "dialog_win.png");
    // Depth -2 leaves room between shade and panel: confetti that falls behind the panel has depth
    // -1, so it is drawn over the shade but under the panel at 0.
    EXPECT_EQ(dialog.getShadeSprite()->getLocalZOrder(), -2);
    EXPECT_EQ(dialog.getPanelSprite()->getLocalZOrder(), 0);
    const Vec2 p = dialog.getPanelSprite()->getPosition();
    const float ph = dialog.getPanelSprite()->getContentSize().height;
    // The button's centre sits on the panel's lower edge, so half of its height hangs below the
    // panel.
    expectButton(dialog.getContinueButton(), "button_get12.png", Vec2(0.5f, 0.5f),
                 Vec2(p.x, p.y - ph * 0.5f));
    expectButton(dialog.getShareButton(), "button_share.png", Vec2(0.5f, 0.5f), Vec2(p.x, p.y + 15));
    EXPECT_EQ(dialog.getChildren()[2], dialog.getContinueButton());
    EXPECT_EQ(dialog.getChildren()[3], dialog.getShareButton());
    EXPECT_TRUE(dialog.getConfettiNodes()->empty());
}

TEST_P(DialogLayout, EveryButtonLiesOnItsPanelAndOnTheScreen) {
    // Art that outgrows its panel shows at once: every button's box within the screen, and the
    // panels of the quit and game-over dialogs hold their buttons whole.
    struct Case {
        engine::Node* dialog;
        std::vector<Button*> buttons;
        // False only for the victory dialog's continue button, which straddles the panel's bottom
        // edge by design of the layout above; it is held to the screen alone.
        bool inside;
    };
    numora::GameLayer& l = h.layer();
    const Case cases[] = {
        {l.getPauseNode(), {l.getPauseNode()->getYesButton(), l.getPauseNode()->getNoButton()}, true},
        {l.getGameoverNode(),
         {l.getGameoverNode()->getPlayButton(), l.getGameoverNode()->getShareButton()},
         true},
        {l.getVictoryNode(), {l.getVictoryNode()->getShareButton()}, true},
        {l.getVictoryNode(), {l.getVictoryNode()->getContinueButton()}, false},
    };
    for (const Case& c : cases) {
        engine::Sprite* panel = spritesOf(c.dialog)[1];
        const engine::Size ps = panel->getContentSize();
        const Vec2 pp = panel->getPosition();
        for (Button* b : c.buttons) {
            SCOPED_TRACE(imageOf(b));
            const engine::Size bs = b->getContentSize();
            // Turns an anchored position into the box's lower left corner. A button 100 wide at x
            // = 150 with anchor x = 1 starts at 150 - 100 = 50 and ends at 150; with anchor x = 0
            // it would start at 150.
            const float left = b->getPositionX() - bs.width * b->getAnchorPoint().x;
            const float bottom = b->getPositionY() - bs.height * b->getAnchorPoint().y;
            EXPECT_GE(left, 0.0f);
            EXPECT_LE(left + bs.width, visible.width);
            EXPECT_GE(bottom, 0.0f);
            EXPECT_LE(bottom + bs.height, visible.height);
            if (!c.inside) continue;
            EXPECT_GE(left, pp.x - ps.width * 0.5f);
            EXPECT_LE(left + bs.width, pp.x + ps.width * 0.5f);
            EXPECT_GE(bottom, pp.y - ps.height * 0.5f);
            EXPECT_LE(bottom + bs.height, pp.y + ps.height * 0.5f);
        }
    }
}

// The lambda names the two runs by width. Test names within a suite must be unique, so a third
// screen needs a name of its own here, or it would be a second "Normal".
INSTANTIATE_TEST_SUITE_P(BothShapes, DialogLayout, ::testing::Values(Screen{540, 960}, Screen{400, 600}),
                         [](const auto& info) { return info.param.width == 540 ? "Narrow" : "Normal"; });

// [SECTION] Fades, buttons and what they do

class Dialogs : public ScreensTest {
  protected:
    // Plays a sequence of effects was heard from frame `from` of this launch on, as (file, gain).
    std::vector<std::pair<std::string, float>> heardSince(long from) const {
        std::vector<std::pair<std::string, float>> heard;
        for (const auto& p : h.sounds().audibleOfLaunch(h.launches())) {
            // The frame `from` itself counts. Callers therefore pass h.frame() + 1 before a tap,
            // which leaves out what was already heard and takes in the tap's first frame.
            if (p.frame < from) continue;
            // Loop, pitch and pan are checked here for each play in the window, so callers need to
            // compare only the file and the gain.
            EXPECT_FALSE(p.loop);
            EXPECT_EQ(p.pitch, 1.0f);
            EXPECT_EQ(p.pan, 0.0f);
            heard.emplace_back(p.file, p.gain);
        }
        return heard;
    }
    using Heard = std::vector<std::pair<std::string, float>>;

    // Taps on a button before its dialog has finished fading in do nothing (not a sound after
    // frame `quietFrom`); on the frame `enabledOn` the fade ends and the button takes touches.
    void expectUntouchableDuringFadeIn(Button* button, long quietFrom, long enabledOn) {
        // The taps stop two frames short of the enabling frame and the rest is done in single
        // steps, so a tap that spans frames cannot run past the boundary being measured.
        while (h.frame() < enabledOn - 2) {
            h.tapNode(button);
            ASSERT_FALSE(button->isTouchEnabled()) << "frame " << h.frame();
        }
        EXPECT_TRUE(heardSince(quietFrom).empty());
        while (h.frame() < enabledOn - 1) h.step();
        // Pins the boundary to one frame: still off on enabledOn - 1, on after the next step. A
        // fade one frame shorter or longer fails.
        EXPECT_FALSE(button->isTouchEnabled());
        h.step();
        EXPECT_TRUE(button->isTouchEnabled());
    }
};

TEST_F(Dialogs, QuitDialogTapsDuringItsFadeInDoNothing) {
    play(kWinning);
    h.tapNode(h.hud().getHomeButton());
    // A fade of 0.5 s is 30 frames. The opening frame is the first of them, so the last one is
    // opened + 29. The quiet window starts at opened + 1 to leave out the sounds of the home
    // button's own tap.
    const long opened = h.frame();
    const std::size_t messages = h.messages().size();
    // Opened by the release: the fade counts that frame.
    expectUntouchableDuringFadeIn(pause().getYesButton(), opened + 1, opened + 29);
    EXPECT_TRUE(saveExists());
    EXPECT_EQ(h.messages().size(), messages);
    EXPECT_TRUE(pause().isVisible());
    EXPECT_EQ(pause().getOpacity(), 255);
    EXPECT_TRUE(pause().getNoButton()->isTouchEnabled());
}

// The first tap on either button must switch both off at once, so the second tap and the tap on
// the other button find nothing to press.
TEST_F(Dialogs, QuitDialogButtonsSoundAndActOnceEvenWhenTappedTwice) {
    play(kWinning);
    openQuitDialog();
    long tapped = h.frame() + 1;
    h.tapNode(pause().getNoButton());
    h.tapNode(pause().getNoButton());
    h.tapNode(pause().getYesButton());
    // The whole list is compared, so a second click, or a whoosh from the yes button, would fail
    // the test just as a missing click would.
    EXPECT_EQ(heardSince(tapped), (Heard{{"fx_click.wav", 0.5f}}));
    h.wait(0.5);
    EXPECT_FALSE(pause().isVisible());
    EXPECT_TRUE(saveExists());
    EXPECT_TRUE(h.hud().isVisible());

    openQuitDialog();
    // Drops what the launch and the first half of the test sent, so the list compared below holds
    // only what leaving the game sends.
    h.messages().clear();
    tapped = h.frame() + 1;
    h.tapNode(pause().getYesButton());
    h.tapNode(pause().getYesButton());
    h.tapNode(pause().getNoButton());
    EXPECT_EQ(heardSince(tapped), (Heard{{"fx_click.wav", 0.5f}, {"fx_whoosh.wav", 0.3f}}));
    h.wait(2.0);
    // Two seconds give a second, unwanted quit time to show itself; it would add another name to
    // this list.
    EXPECT_EQ(h.messages().names(), Names{"hideBanner"});
    EXPECT_TRUE(h.menu().isVisible());
}

TEST_F(Dialogs, QuitDialogCoversTheBoardAndAReleaseOffTheButtonDoesNothing) {
    play(kWinning);
    openQuitDialog();
    // The pair of 10s under the shade: a tap there reaches the dialog, not the board.
    h.pressCell(0, 0);
    // Checked with the finger still down, so that a tile state lasting only as long as the press
    // would be seen too.
    for (numora::TileNode* tile : h.grid().getTiles()) EXPECT_EQ(tile->getState(), numora::TileNode::kNormal);
    h.releaseCell(0, 0);
    // The second of waiting lets a merge that had been started by the tap change the numbers
    // before they are compared.
    h.wait(1.0);
    EXPECT_EQ(h.numbers(), kWinning);

    // Pressed on yes, slid off and lifted elsewhere: cancelled.
    const long pressed = h.frame() + 1;
    // The window opens before the press, so the empty list below shows that neither the press nor
    // the cancelled release makes a sound.
    h.press(AppHarness::centreOf(pause().getYesButton()));
    h.moveTo(Vec2(5, 5));
    h.release(Vec2(5, 5));
    h.wait(1.0);
    EXPECT_TRUE(heardSince(pressed).empty());
    EXPECT_TRUE(pause().isVisible());
    EXPECT_TRUE(saveExists());
}

TEST_F(Dialogs, GameOverButtonsTakeTouchesOnlyAfterTheSlowFadeInAndRetryActsOnce) {
    play(kLastMove, 100);
    lose();
    const long opened = h.frame();
    // Must come after lose(), because the messages of the ending game would otherwise be counted
    // against the taps during the fade.
    h.messages().clear();
    // The dialog became visible in a callback of the action pass: its fade counts from the next frame.
    expectUntouchableDuringFadeIn(gameover().getPlayButton(), opened + 1, opened + 90);
    EXPECT_TRUE(h.messages().size() == 0u);
    EXPECT_EQ(gameover().getOpacity(), 255);

    const long tapped = h.frame() + 1;
    h.tapNode(gameover().getPlayButton());
    h.tapNode(gameover().getPlayButton());
    h.tapNode(gameover().getShareButton());
    // Only the retry's click and whoosh: the share tap after it would have added the camera sound,
    // and a second retry another pair. The single "Game/New Game" event below shows the same for
    // the messages.
    EXPECT_EQ(heardSince(tapped), (Heard{{"fx_click.wav", 0.5f}, {"fx_whoosh.wav", 0.3f}}));
    h.wait(1.0);
    EXPECT_EQ(h.messages().events(), Names{"Game/New Game"});
    EXPECT_FALSE(gameover().isVisible());
}

TEST_F(Dialogs, VictoryButtonsTakeTouchesOnlyAfterTheFadeInAndContinueActsOnce) {
    play(kWinning);
    win();
    const long opened = h.frame();
    // This fade also starts on the frame after the opening, so its 30 frames end on opened + 30,
    // one later than in the quit dialog.
    expectUntouchableDuringFadeIn(victory().getContinueButton(), opened + 1, opened + 30);

    const long tapped = h.frame() + 1;
    h.tapNode(victory().getContinueButton());
    h.tapNode(victory().getContinueButton());
    h.tapNode(victory().getShareButton());
    EXPECT_EQ(heardSince(tapped), (Heard{{"fx_click.wav", 0.5f}}));
    // Looks at the messages of the whole test, which never shares; the tap on share came after
    // continue had switched the buttons off.
    EXPECT_TRUE(h.messages().named("shareReceiver").empty());
    h.wait(0.5);
    EXPECT_FALSE(victory().isVisible());
    EXPECT_EQ(victory().getOpacity(), 0);
}

// Calls the methods directly, with no game played. The cases share one launch and run in turn, and
// each dialog is fully closed before the next one opens.
TEST_F(Dialogs, ActivateAndDeactivateReturnTheirFadesAndKeepButtonsOffWhileFading) {
    ASSERT_TRUE(h.launch());
    struct Case {
        const char* name;
        // Kept as functions so that nothing opens while the table is built; each fade starts when
        // the loop reaches its case. The two floats are the lengths in seconds the calls must
        // return.
        std::function<float()> activate, deactivate;
        engine::Node* dialog;
        std::vector<Button*> buttons;
        float in, out;
    };
    numora::GameLayer& l = h.layer();
    const Case cases[] = {
        {"quit",
         [&] { return pause().activate(); },
         [&] { return pause().deactivate(); },
         l.getPauseNode(),
         {pause().getYesButton(), pause().getNoButton()},
         0.5f,
         0.5f},
        {"game over",
         [&] { return gameover().activate(); },
         [&] { return gameover().deactivate(); },
         l.getGameoverNode(),
         {gameover().getPlayButton(), gameover().getShareButton()},
         1.5f,
         0.5f},
        {"victory",
         [&] { return victory().activate(); },
         [&] { return victory().deactivate(); },
         l.getVictoryNode(),
         {victory().getContinueButton(), victory().getShareButton()},
         0.5f,
         0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(c.activate(), c.in);
        EXPECT_TRUE(c.dialog->isVisible());
        // Adding 0.5 before the cast rounds to the nearest frame: 0.5 s gives 30 and 1.5 s gives
        // 90. Without it a product just under a whole number would lose a frame.
        const int inFrames = static_cast<int>(c.in * 60.0f + 0.5f);
        h.step(inFrames - 1);
        for (Button* b : c.buttons) EXPECT_FALSE(b->isTouchEnabled());
        EXPECT_LT(c.dialog->getOpacity(), 255);
        h.step();
        for (Button* b : c.buttons) EXPECT_TRUE(b->isTouchEnabled());
        EXPECT_EQ(c.dialog->getOpacity(), 255);

        EXPECT_FLOAT_EQ(c.deactivate(), c.out);
        // No step lies between the call and this check: the buttons go off inside deactivate
        // itself, which is what makes a quick second tap harmless.
        for (Button* b : c.buttons) EXPECT_FALSE(b->isTouchEnabled());
        // 29 steps and one more are the 0.5 s that all three dialogs take to close. A dialog with
        // another closing time needs this count derived from c.out.
        h.step(29);
        EXPECT_TRUE(c.dialog->isVisible());
        h.step();
        EXPECT_FALSE(c.dialog->isVisible());
        EXPECT_EQ(c.dialog->getOpacity(), 0);
    }
}

TEST_F(Dialogs, TheShadeDimsTheGameToHalf) {
    play(kWinning);
    const Vec2 corner(3, 3);
    // Has to be read before the dialog opens, as it is the base for the comparison.
    const engine::Color4B before = h.pixelAt(corner);
    openQuitDialog();
    const engine::Color4B after = h.pixelAt(corner);
    // Black at opacity 128 leaves 127/255 of what lies beneath: a channel of 200 becomes 99. The
    // margin of 3 takes up rounding in the drawing.
    EXPECT_NEAR(after.r, before.r * 127 / 255, 3);
    EXPECT_NEAR(after.g, before.g * 127 / 255, 3);
    EXPECT_NEAR(after.b, before.b * 127 / 255, 3);
}

// [SECTION] Sharing

class Sharing : public Dialogs {
  protected:
    // Taps a share button and checks everything one share does, in its frame.
    void shareAndCheck(Button* share, const std::string& action, const std::string& message) {
        // Clearing makes the positions in the list meaningful: the tracking event is at index 0
        // and the share request at index 1. The assertion on the names below guards that second
        // index.
        h.messages().clear();
        const long tapped = h.frame() + 1;
        h.tapNode(share);
        const long released = h.frame();
        ASSERT_EQ(h.messages().names(), (Names{"trackEvent", "shareReceiver"}));
        EXPECT_EQ(h.messages().events(), Names{"Button/" + action});
        const auto& request = h.messages().all()[1];
        EXPECT_EQ(request.frame, released);
        EXPECT_EQ(request.params()["message"].asString(), message);
        EXPECT_EQ(request.params()["title"].asString(), "Numora");
        // The request names no file: the picture is at the fixed path.
        EXPECT_EQ(request.params().size(), 2u);
        EXPECT_EQ(request.text.find("nmr_screenshot"), std::string::npos);
        EXPECT_EQ(heardSince(tapped), (Heard{{"fx_camera.wav", 0.5f}}));

        // The white flash: full white at once, fading out in 0.5 s, then hidden.
        engine::Sprite* flash = h.layer().getWhiteView();
        EXPECT_TRUE(flash->isVisible());
        // The limit is 240 and not 255 because the release frame may already count in the fade:
        // one frame of 30 brings 255 down to about 246.
        EXPECT_GT(flash->getOpacity(), 240);
        // Reads the middle of the screen as drawn, which shows that the flash covers the open
        // dialog and is not merely marked visible.
        EXPECT_GT(h.pixelAt(Vec2(160, 240)).r, 240);
        h.step(15);
        EXPECT_TRUE(flash->isVisible());
        EXPECT_LT(flash->getOpacity(), 240);
        h.step(15);
        EXPECT_FALSE(flash->isVisible());
        // The dialog stays open and can share again.
        EXPECT_TRUE(share->isTouchEnabled());
    }
    // The picture at the fixed path shows the board's cell (x, y) in the colour of `number`.
    void expectPictureShows(int x, int y, int number) {
        // Pictures are encoded beside the frames, so the file may not be finished until this wait
        // returns. It has to come before the decode.
        h.waitForCaptures();
        const std::string path = h.dataDir() + "exports/nmr_screenshot.png";
        EXPECT_EQ(numora::GameLayer::screenshotPath(), path);
        engine::Image picture;
        ASSERT_TRUE(engine::ImageCodec::shared().decode(path, picture));
        // Samples 15 points below the cell's point and allows 30 on the colour, so the test does
        // not depend on an exact pixel value.
        EXPECT_TRUE(testsupport::near(h.pixelOf(picture, h.cellPoint(x, y) + Vec2(0, -15)),
                                      engine::Color4B(numora::TileNode::getTileColorForNumber(number)), 30));
    }
};

TEST_F(Sharing, TheGameOverShareNamesTheHighestNumberWithTheLinkAndFlashes) {
    play(kLastMove, 100);
    lose();
    // Waits out the whole 1.5 s fade-in, since the share button takes no touches before it ends.
    h.wait(1.5);
    // The expected text below has the 9 written into it, so the board must really have 9 as its
    // highest number.
    ASSERT_EQ(h.model().getHigherCellNumber(), 9);
    const std::string message =
        "I got to 9! Try it yourself, play Numora now!!\n" + numora::GameLinks::shareLink();
    shareAndCheck(gameover().getShareButton(), "Share Game Over", message);
    // Twice: a second request, a second flash, the same picture (the 6 made by the last move).
    shareAndCheck(gameover().getShareButton(), "Share Game Over", message);
    expectPictureShows(0, 0, 6);
    EXPECT_TRUE(gameover().isVisible());
}

TEST_F(Sharing, TheVictoryShareSendsTheFixedBoastAndFlashes) {
    play(kWinning);
    win();
    h.wait(0.5);
    shareAndCheck(victory().getShareButton(), "Share Victory",
                  "It's not impossible, I got to 11! Try it yourself, play Numora now!\n" +
                      numora::GameLinks::shareLink());
    // The picture was taken before the dialog opened: the new 11 on the board.
    expectPictureShows(0, 0, 11);
    EXPECT_TRUE(victory().isVisible());
}

TEST_F(Sharing, ASecondShareDuringTheFlashStartsItAgainFromFullWhite) {
    play(kWinning);
    win();
    h.wait(0.5);
    h.tapNode(victory().getShareButton());
    // After 20 of the flash's 30 frames its opacity is roughly a third of full, yet it is still
    // visible when the second tap arrives. The assertion below makes sure of that, so a value
    // above 240 afterwards can only come from a restart.
    h.step(20);
    ASSERT_LT(h.layer().getWhiteView()->getOpacity(), 200);
    h.tapNode(victory().getShareButton());
    EXPECT_GT(h.layer().getWhiteView()->getOpacity(), 240);
    EXPECT_EQ(h.messages().named("shareReceiver").size(), 2u);
}

// Needs no launched game: the texts and the link come from static functions.
TEST(ShareTexts, FollowTheirFormatsExactly) {
    EXPECT_EQ(numora::GameoverNode::shareMessage(7),
              "I got to 7! Try it yourself, play Numora now!!\n" + numora::GameLinks::shareLink());
    EXPECT_EQ(numora::VictoryNode::shareMessage(),
              "It's not impossible, I got to 11! Try it yourself, play Numora now!\n" +
                  numora::GameLinks::shareLink());
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(numora::GameLinks::shareLink().rfind("https://", 0), 0u);
}

}  // namespace

namespace {

// The quit dialog does not stop a merge cycle: the victory it brings opens above the dialog.
TEST_F(Dialogs, AVictoryDuringTheQuitDialogOpensAboveIt) {
    play(kWinning);
    // Fixes the next two random draws before the tap on the pair of 10s uses the source, so the
    // merge runs the same way each time.
    engine::Random::shared().script({0, 0});
    h.tap(h.cellPoint(0, 0));
    // Tapped right after the board, while the merge is still under way; the assertion below shows
    // that the quit dialog opens all the same.
    h.tapNode(h.hud().getHomeButton());
    ASSERT_TRUE(pause().isVisible());
    // stepUntil returns a negative number when the limit of 600 frames, or 10 s, passes without
    // the victory.
    ASSERT_GE(h.stepUntil([&] { return victory().isVisible(); }, 600), 0);
    h.wait(0.6);
    // Drawn above the quit dialog, so its buttons are the ones a tap reaches.
    const auto& drawn = h.layer().getSortedChildren();
    EXPECT_GT(std::find(drawn.begin(), drawn.end(), &victory()),
              std::find(drawn.begin(), drawn.end(), &pause()));
    // Closing the upper dialog must leave the lower one as it was: visible, and with its buttons
    // still taking touches.
    h.tapNode(victory().getContinueButton());
    h.wait(0.6);
    EXPECT_FALSE(victory().isVisible());
    EXPECT_TRUE(pause().isVisible());
    EXPECT_TRUE(pause().getNoButton()->isTouchEnabled());
    h.tapNode(pause().getNoButton());
    h.wait(0.6);
    EXPECT_FALSE(pause().isVisible());
    // The merge finished beneath the quit dialog, and its result is still on the board after both
    // dialogs have closed.
    EXPECT_EQ(h.numbers()[0][0], 11);
}

}  // namespace
