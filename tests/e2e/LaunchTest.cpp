// Starting the program: first launch, a launch with a saved game, and closing and starting again.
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
#include "screens/GameoverNode.h"
#include "screens/MenuNode.h"
#include "screens/NumoraApplication.h"
#include "screens/PauseNode.h"
#include "screens/TutorialNode.h"
#include "screens/VictoryNode.h"
#include "support/AppHarness.h"

namespace {

using testsupport::AppHarness;
using Names = std::vector<std::string>;

// A board with moves (the 2s at the bottom left, the 4s on the right) and a saved score.
const AppHarness::Board kSaved = {{
    {2, 2, 3, 1, 4},
    {1, 3, 1, 3, 4},
    {3, 1, 3, 1, 2},
    {1, 3, 1, 3, 1},
    {3, 1, 3, 1, 3},
}};

// Launching steps no frame, so the first group of checks sees the state that start-up itself
// leaves. The delayed hideBanner is then pinned by counting frames: at 60 frames a second, half a
// second is 30 frames.
TEST(FirstLaunch, TheMenuIsShownAtOnceAndTheBannerIsHiddenHalfASecondLater) {
    AppHarness h;
    ASSERT_TRUE(h.launch());

    auto& director = engine::Director::shared();
    EXPECT_FLOAT_EQ(director.getContentScaleFactor(), 5.0f);
    EXPECT_DOUBLE_EQ(director.getAnimationInterval(), 1.0 / 60.0);
    // The 320 points checked here are the same width that SavedGamePicture divides by to turn
    // points into picture pixels.
    EXPECT_FLOAT_EQ(director.getVisibleSize().width, 320.0f);
    EXPECT_EQ(h.app().getContextAttributes().stencil, 8);

    // Before any frame: the menu at full opacity, everything else hidden and transparent.
    numora::GameLayer& layer = h.layer();
    EXPECT_TRUE(h.menu().isVisible());
    EXPECT_EQ(h.menu().getOpacity(), 255);
    EXPECT_TRUE(h.menu().getStartButton()->isTouchEnabled());
    // Visibility and opacity are checked separately because a hidden node can still hold full
    // opacity, and the difference would not show until the node was made visible.
    for (engine::Node* screen : std::initializer_list<engine::Node*>{
             layer.getGameNode(), layer.getTutorialNode(), layer.getPauseNode(), layer.getGameoverNode(),
             layer.getVictoryNode()}) {
        EXPECT_FALSE(screen->isVisible());
        EXPECT_EQ(screen->getOpacity(), 0);
    }
    EXPECT_FALSE(layer.getWhiteView()->isVisible());
    EXPECT_EQ(h.messages().names(), Names{"didInitReceiver"});
    EXPECT_EQ(h.messages().all()[0].text, "{\"calling_method_name\":\"didInitReceiver\"}");

    // Stopping at frame 29 and then stepping once proves the message is neither early nor late;
    // one long wait would only prove that it came.
    h.step(29);
    EXPECT_EQ(h.messages().names(), Names{"didInitReceiver"});
    h.step();
    ASSERT_EQ(h.messages().names(), (Names{"didInitReceiver", "hideBanner"}));
    EXPECT_EQ(h.messages().all()[1].frame, 30);
    // Five more seconds with the count still at 2 show that hideBanner is sent once and not
    // repeated.
    h.wait(5.0);
    EXPECT_EQ(h.messages().size(), 2u);
}

// No frame is stepped here, so all 20 recorded plays come from start-up itself. Each is played at
// zero gain, which makes it silent.
TEST(FirstLaunch, EverySoundIsPreloadedSilentlyInOrderAndEffectsAreOn) {
    AppHarness h;
    ASSERT_TRUE(h.launch());
    const std::vector<std::string> expected = {
        "fx_click.wav",    "fx_number1.wav",  "fx_number2.wav", "fx_number3.wav", "fx_number4.wav",
        "fx_number5.wav",  "fx_number6.wav",  "fx_number7.wav", "fx_number8.wav", "fx_number9.wav",
        "fx_number10.wav", "fx_number11.wav", "fx_release.wav", "fx_whoosh.wav",  "fx_victory.wav",
        "fx_camera.wav",   "fx_wood1.wav",    "fx_wood2.wav",   "fx_wood3.wav",   "fx_wood4.wav"};
    const auto& plays = h.sounds().allPlays();
    // The sizes must match before the loop runs, because it indexes the expected list by the
    // number of recorded plays and would read past its end if there were more.
    ASSERT_EQ(plays.size(), expected.size());
    for (std::size_t i = 0; i < plays.size(); ++i) {
        EXPECT_EQ(plays[i].file, expected[i]);
        EXPECT_FALSE(plays[i].loop);
        EXPECT_EQ(plays[i].pitch, 1.0f);
        EXPECT_EQ(plays[i].pan, 0.0f);
        EXPECT_EQ(plays[i].gain, 0.0f);
    }
    // Silence has to come from the gain of each preload play. A preload that left the shared
    // effects volume lowered would pass the loop above and fail here.
    EXPECT_EQ(h.sounds().getEffectsVolume(), 1.0f);
}

TEST(FirstLaunch, ThePictureIsTheMenu) {
    AppHarness h;
    ASSERT_TRUE(h.launch());
    h.step();
    // The new-game button's blue face, and the background's light grey beside it.
    engine::ui::Button* start = h.menu().getStartButton();
    engine::Color4B face = h.pixelAt(AppHarness::centreOf(start) + engine::Vec2(-60.0f, 0.0f));
    // Blue alone would not tell the button from the background, whose grey of 231 also exceeds
    // 200. The low red is what rules the grey out.
    EXPECT_GT(face.b, 200);
    EXPECT_LT(face.r, 120);
    engine::Color4B beside = h.pixelAt(engine::Vec2(5.0f, AppHarness::centreOf(start).y));
    EXPECT_TRUE(testsupport::near(beside, engine::Color4B(231, 231, 231, 255), 12)) << int(beside.r);
}

// The resume happens inside the launch: its trackEvent and loadInterstitial both precede
// didInitReceiver, which is the only start-up message when the menu is shown instead.
TEST(SavedGameLaunch, ResumesAtOnceWithTheMessagesInOrder) {
    AppHarness h;
    h.writeSavedGame(kSaved, 321);
    ASSERT_TRUE(h.launch());

    // The game resumes before the first frame: the menu is hidden and its buttons are off.
    EXPECT_FALSE(h.menu().isVisible());
    EXPECT_FALSE(h.menu().getStartButton()->isTouchEnabled());
    EXPECT_TRUE(h.hud().isVisible());
    ASSERT_EQ(h.messages().names(), (Names{"trackEvent", "loadInterstitial", "didInitReceiver"}));
    EXPECT_EQ(h.messages().events(), Names{"Game/New Game"});

    // The game screen fades in over the same 30 frames. At frame 29 it is still partly transparent
    // and its home button is off; on frame 30 full opacity, the button and the banner message all
    // arrive together.
    h.step(29);
    EXPECT_EQ(h.messages().size(), 3u);
    EXPECT_LT(h.hud().getOpacity(), 255);
    EXPECT_FALSE(h.hud().getHomeButton()->isTouchEnabled());
    h.step();
    ASSERT_EQ(h.messages().size(), 4u);
    EXPECT_EQ(h.messages().all()[3].text,
              "{\"calling_method_name\":\"displayBanner\",\"calling_method_params\":{\"bottom\":true}}");
    EXPECT_EQ(h.messages().all()[3].frame, 30);
    EXPECT_EQ(h.hud().getOpacity(), 255);
    EXPECT_TRUE(h.hud().getHomeButton()->isTouchEnabled());
    // In a menu launch hideBanner goes out at frame 30, so waiting well past that point shows that
    // the resumed game does not also send it.
    h.wait(2.0);
    EXPECT_TRUE(h.messages().named("hideBanner").empty());
}

TEST(SavedGameLaunch, ReadsTheSavedGameOnce) {
    AppHarness h;
    h.writeSavedGame(kSaved, 321);
    int reads = 0;
    engine::FileUtils::shared().setReadObserverForTesting([&reads](const std::string& path) {
        const std::string name = "/savedata.json";
        // The length is tested first because the subtraction is unsigned: a 10-character path
        // minus the 14 characters of the name would wrap to a huge offset and compare would throw.
        // The leading slash keeps a file whose name merely ends in savedata.json from being
        // counted.
        if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0)
            ++reads;
    });
    const bool launched = h.launch();
    // The observer holds a reference to the local counter, so it is removed before anything can
    // leave the test. That is why the launch result is kept and asserted only afterwards.
    engine::FileUtils::shared().setReadObserverForTesting(nullptr);
    ASSERT_TRUE(launched);
    // Checked once, and that game is the one started.
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(h.model().getCurrentScore(), 321);
    EXPECT_EQ(h.numbers(), kSaved);
}

TEST(SavedGameLaunch, TheBoardIsDrawnAsSaved) {
    AppHarness h;
    h.writeSavedGame(kSaved, 321);
    ASSERT_TRUE(h.launch());
    h.wait(1.0);

    EXPECT_EQ(h.numbers(), kSaved);
    EXPECT_EQ(h.grid().getTiles().size(), 25u);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            numora::TileNode* tile = h.tileAt(x, y);
            ASSERT_NE(tile, nullptr);
            // Boards are indexed row first, and row 0 is the bottom one, so the first line of
            // kSaved appears at the bottom of the screen: kSaved[0][4], a 4, is the tile at x 4, y
            // 0.
            EXPECT_EQ(tile->getNumber(), kSaved[y][x]);
            EXPECT_EQ(tile->getNumberLabel()->getString(), std::to_string(kSaved[y][x]));
            // A tile's position is relative to its parent, so it is converted to world space
            // before being compared with the cell's point.
            EXPECT_EQ(tile->getParent()->convertToWorldSpace(tile->getPosition()), h.cellPoint(x, y));
        }
    }
    EXPECT_EQ(h.hud().getScoreLabel()->getString(), "321");
    EXPECT_EQ(h.grid().isTutorialOn(), false);
}

// The saved score starts at 0, so the 8 seen later is what this one move adds.
TEST(SavedGameLaunch, AGameIsSavedWhenItSettlesAndResumedAtTheNextStart) {
    AppHarness h;
    h.writeSavedGame(kSaved, 0);
    ASSERT_TRUE(h.launch());
    h.wait(1.0);
    // The two 2s at the bottom left merge into a 3 at (1, 0).
    h.swipe({{0, 0}, {1, 0}});
    ASSERT_GE(h.stepUntil([&] { return !h.grid().areTilesUpdating(); }), 0);
    // The cell emptied by the merge is refilled with a number this test does not script, so the
    // settled board is captured for the later comparison and only the merged cell is checked
    // against a fixed value.
    const AppHarness::Board afterMerge = h.numbers();
    EXPECT_EQ(afterMerge[0][1], 3);
    EXPECT_EQ(h.model().getCurrentScore(), 8);

    // Nothing here asks for a save. The board, score and best score after the restart can match
    // only if settling the move stored them.
    h.quit();
    ASSERT_TRUE(h.launch());
    EXPECT_FALSE(h.menu().isVisible());
    EXPECT_EQ(h.numbers(), afterMerge);
    EXPECT_EQ(h.hud().getScoreLabel()->getString(), "8");
    EXPECT_EQ(h.hud().getBestScoreLabel()->getString(), "8");
}

TEST(SavedGameLaunch, AGameWithNoMoveLeftGoesStraightToItsEnd) {
    AppHarness h;
    AppHarness::Board stuck{};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) stuck[y][x] = (x + y) % 2 ? 1 : 2;
    h.writeSavedGame(stuck, 40);
    ASSERT_TRUE(h.launch());
    // The whole end-of-game sequence falls between the New Game event and loadInterstitial, so the
    // lack of moves is noticed while the game is being started, before any frame. The 2 in the
    // last event is the board's highest number.
    EXPECT_EQ(h.messages().names(),
              (Names{"trackEvent", "submitScoreReceiver", "submitScoreReceiver", "displayInterstitial",
                     "trackEvent", "loadInterstitial", "didInitReceiver"}));
    EXPECT_EQ(h.messages().events(), (Names{"Game/New Game", "Game/Game Over: 2"}));
    // The finished game is not resumed again.
    h.quit();
    ASSERT_TRUE(h.launch());
    EXPECT_TRUE(h.menu().isVisible());
}

}  // namespace

namespace {

struct WindowShape {
    const char* name;
    int width, height;
};

// The fixture holds no harness because the window size comes from the test parameter; the test
// body builds its own.
class SavedGamePicture : public ::testing::TestWithParam<WindowShape> {};

// Each tile's face carries its colour at its cell's centre, and its number is drawn there in the
// number colour, on a 2:3 and a 9:16 screen.
TEST_P(SavedGamePicture, EveryTileIsDrawnOnItsCellWithItsNumber) {
    AppHarness h(1, GetParam().width, GetParam().height);
    h.writeSavedGame(kSaved, 321);
    ASSERT_TRUE(h.launch());
    h.wait(1.0);
    const engine::Image picture = h.picture();
    // This gives 1.25 pixels per point for the 400-pixel width and 1.6875 for the 540-pixel one.
    const float pointsToPixels = static_cast<float>(picture.width) / 320.0f;
    engine::Sprite* board = h.grid().getBackgroundSprite();
    const engine::Vec2 background = h.grid().convertToWorldSpace(board->getBoundingBox().origin);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            SCOPED_TRACE(testing::Message() << "cell " << x << "," << y);
            // Measured from the board's background: 8.4 points of margin, then cells of one pitch.
            const double p = numora::GridNode::pitch();
            // Centres are worked out from the background sprite rather than taken from the
            // harness, so tiles shifted against the board would fail. Column 2, for example, is
            // centred 8.4 points plus 2.5 pitches from the left edge.
            const engine::Vec2 centre = background + engine::Vec2(static_cast<float>(8.4 + p * (x + 0.5)),
                                                                  static_cast<float>(8.4 + p * (y + 0.5)));
            const int n = kSaved[y][x];
            // The face, left and right of the number and below it.
            for (engine::Vec2 offset : {engine::Vec2(-17, 0), engine::Vec2(17, 0), engine::Vec2(0, -17)}) {
                EXPECT_TRUE(testsupport::near(h.pixelOf(picture, centre + offset),
                                              engine::Color4B(numora::TileNode::getTileColorForNumber(n)),
                                              12));
            }
            // The digit: a good share of the pixels in the middle of the tile carry the number colour.
            const engine::Color4B ink(numora::TileNode::getTextColorForNumber(n));
            int inked = 0, total = 0;
            // Each step is one picture pixel. At 400 pixels wide that is 0.8 points, giving 18
            // rows of 13 samples, 234 in all, of which at least 30 must match the ink.
            for (float dy = -7; dy <= 7; dy += 1.0f / pointsToPixels) {
                for (float dx = -5; dx <= 5; dx += 1.0f / pointsToPixels) {
                    ++total;
                    inked += testsupport::near(h.pixelOf(picture, centre + engine::Vec2(dx, dy)), ink, 40);
                }
            }
            EXPECT_GT(inked, total / 8);
        }
    }
}

// The shapes are spelled out in words because the generator's result becomes part of the test
// name, where GoogleTest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, SavedGamePicture,
                         ::testing::Values(WindowShape{"two_by_three", 400, 600},
                                           WindowShape{"nine_by_sixteen", 540, 960}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
