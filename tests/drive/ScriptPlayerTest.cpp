// The script player on the real game booted offscreen: what it sets up before the launch, the
// frames its commands take, the buttons it presses where they are drawn, its pictures.
#include <gtest/gtest.h>

#include <string>

#include "bot/AutoPlayer.h"
#include "drive/InputScript.h"
#include "drive/ScriptPlayer.h"
#include "engine/render/Image.h"
#include "engine/render/ImageCodec.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Button.h"
#include "model/GridModel.h"
#include "screens/GameLayer.h"
#include "screens/GameNode.h"
#include "screens/MenuNode.h"
#include "support/AppHarness.h"
#include "support/TempDir.h"

namespace {

using numora::AutoPlayer;
using numora::InputScript;
using numora::ScriptPlayer;
using testsupport::AppHarness;

ScriptPlayer playerFor(const std::string& text) {
    InputScript script;
    std::string error;
    EXPECT_TRUE(script.parse(text, error)) << error;
    return ScriptPlayer(std::move(script));
}

// Steps the game with the player after each frame, as the program does; the frames it took, or
// -1 when it had not finished after `limit`.
int play(AppHarness& h, ScriptPlayer& player, int limit = 1200) {
    return h.stepUntil(
        [&] {
            // Pictures are encoded beside the frames; the program waits for them too.
            h.waitForCaptures();
            return player.afterFrame();
        },
        limit);
}

int countNamed(AppHarness& h, const std::string& name) {
    int n = 0;
    for (const auto& m : h.messages().all()) n += m.name() == name;
    return n;
}

TEST(ScriptPlayer, PreparesTheSavedGameTheRecordAndTheSettingsBeforeTheLaunch) {
    AppHarness h;
    ScriptPlayer player = playerFor(
        "board 1 2 3 4 5\nboard 5 4 3 2 1\nboard 1 2 3 4 5\nboard 5 4 3 2 1\nboard 9 9 8 7 6\n"
        "score 4321\nbest 99999\nset qv_tutorialAlreadyShown true\nset qv_match_count 7\n"
        "set qv_interstitialFrequency 2.5\n");
    player.prepare();
    ASSERT_TRUE(h.launch());
    h.wait(0.5);
    // The game resumed at once on that board (bottom row first here), with its score.
    EXPECT_FALSE(AutoPlayer::isShown(&h.menu()));
    const AppHarness::Board expected = {{
        {9, 9, 8, 7, 6},
        {5, 4, 3, 2, 1},
        {1, 2, 3, 4, 5},
        {5, 4, 3, 2, 1},
        {1, 2, 3, 4, 5},
    }};
    EXPECT_EQ(h.numbers(), expected);
    EXPECT_EQ(h.model().getCurrentScore(), 4321);
    EXPECT_EQ(h.model().getHigherCellNumber(), 9);
    // The record is stored with its hash, so the game reads it back.
    EXPECT_EQ(h.model().getBestScore(), 99999);
    EXPECT_TRUE(h.settings().getBoolForKey("qv_tutorialAlreadyShown", false));
    EXPECT_EQ(h.settings().getIntegerForKey("qv_match_count", 0), 7 + 0);
    EXPECT_FLOAT_EQ(h.settings().getFloatForKey("qv_interstitialFrequency", 0.0f), 2.5f);
}

// Whole frames, counted: a wait is its seconds × 60, a tap goes down in one frame and up in the
// next; nothing waits on the clock.
TEST(ScriptPlayer, EachCommandTakesItsFrames) {
    struct Case {
        const char* script;
        int frames;
    };
    const Case cases[] = {
        {"", 1},         {"wait 1\n", 61},   {"wait 0.5\nwait 0.5\n", 61},
        {"wait 0\n", 2}, {"tap 10 10\n", 3}, {"wait 1\ncell 2 2\n", 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        AppHarness h;
        ASSERT_TRUE(h.launch());
        ScriptPlayer player = playerFor(c.script);
        EXPECT_EQ(play(h, player), c.frames);
        EXPECT_FALSE(player.failed());
    }
}

TEST(ScriptPlayer, PressesButtonsAndPicturesWhatIsDrawn) {
    testsupport::TempDir out;
    AppHarness h(1, 540, 960);
    ScriptPlayer player = playerFor("set qv_tutorialAlreadyShown true\nwait 0.5\nshot " + out.path() +
                                    "menu.png\nbutton new-game\nwait 1.5\n");
    player.prepare();
    ASSERT_TRUE(h.launch());
    ASSERT_GE(play(h, player), 0);
    EXPECT_FALSE(player.failed());
    EXPECT_FALSE(AutoPlayer::isShown(&h.menu()));
    EXPECT_TRUE(AutoPlayer::isShown(h.layer().getGameNode()));
    EXPECT_EQ(countNamed(h, "openLeaderboardReceiver"), 0);
    // The picture is the menu: the new-game button's blue face where the button is.
    engine::Image shot;
    ASSERT_TRUE(engine::ImageCodec::shared().decode(out.path() + "menu.png", shot));
    ASSERT_EQ(shot.width, 540);
    const engine::Color4B face =
        h.pixelOf(shot, AppHarness::centreOf(h.menu().getStartButton()) + engine::Vec2(-60.0f, 0.0f));
    EXPECT_NEAR(face.r, 30, 10);
    EXPECT_NEAR(face.g, 137, 10);
    EXPECT_NEAR(face.b, 254, 10);
}

// In a window 8192 x 64 the new-game button's centre lies under the leaderboard button; the
// script presses new game where a touch reaches it.
TEST(ScriptPlayer, PressesTheButtonItNamesInAVeryWideWindow) {
    AppHarness h(1, 8192, 64);
    ScriptPlayer player = playerFor("set qv_tutorialAlreadyShown true\nwait 1\nbutton new-game\nwait 1\n");
    player.prepare();
    ASSERT_TRUE(h.launch());
    ASSERT_GE(play(h, player), 0);
    EXPECT_FALSE(player.failed());
    EXPECT_EQ(countNamed(h, "openLeaderboardReceiver"), 0);
    EXPECT_FALSE(AutoPlayer::isShown(&h.menu()));
}

TEST(ScriptPlayer, APictureThatCannotBeWrittenFailsTheScript) {
    testsupport::TempDir out;
    AppHarness h;
    ASSERT_TRUE(h.launch());
    ScriptPlayer player = playerFor("shot " + out.path() + "no/such/folder/x.png\nwait 0.2\n");
    testing::internal::CaptureStderr();
    const int frames = play(h, player);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_GE(frames, 0);
    EXPECT_TRUE(player.failed());
    EXPECT_NE(said.find("could not write the screenshot \"" + out.path() + "no/such/folder/x.png\""),
              std::string::npos)
        << said;
}

}  // namespace
