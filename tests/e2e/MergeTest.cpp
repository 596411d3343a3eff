// A move, from the finger to the settled board: selection, release, score, sounds, the merged
// tiles sliding in, the columns falling one row per step, the refill, the save, the input lock.
#include <gtest/gtest.h>

#include <json/reader.h>

#include "board/GridNode.h"
#include "board/TileNode.h"
#include "engine/base/Random.h"
#include "engine/render/ImageCodec.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/FileUtils.h"
#include "model/GridModel.h"
#include "screens/GameLayer.h"
#include "screens/GameNode.h"
#include "screens/VictoryNode.h"
#include "support/AppHarness.h"

namespace {

using engine::RefPtr;
using numora::TileNode;
using testsupport::AppHarness;

// Frame accounting: F is the frame that delivers the release. A delay started by a touch counts
// that frame, so the first cycle step (0.1 s) runs on F + 5; delays chained from a step start
// on the next frame: a gravity step (0.0933 s) takes 6 frames, a refill step (0.001 s) 1, the
// landing knock (0.1133 s) 7.
constexpr int kFirstStep = 5;
constexpr int kGravityStep = 6;
constexpr int kRefillStep = 1;
constexpr int kLanding = 7;

// Three 2s stand in column 1, rows 0 to 2. Nothing else on the board can merge.
const AppHarness::Board kColumnOfTwos = {{
    {1, 2, 1, 3, 1},
    {3, 2, 3, 1, 3},
    {1, 2, 1, 3, 1},
    {3, 1, 3, 1, 3},
    {1, 3, 1, 3, 1},
}};

class MergeFlow : public ::testing::Test {
  protected:
    void start(const AppHarness::Board& board, int score = 0) {
        h.writeSavedGame(board, score);
        ASSERT_TRUE(h.launch());
        h.wait(1.0);  // the HUD has faded in
    }
    std::vector<int> states() const {
        std::vector<int> result;
        for (TileNode* tile : h.grid().getTiles()) result.push_back(tile->getState());
        return result;
    }
    int selectedCount() const {
        int n = 0;
        for (TileNode* tile : h.grid().getTiles()) n += tile->getState() == TileNode::kSelected;
        return n;
    }
    std::vector<int> column(int x) const {
        std::vector<int> numbers;
        for (int y = 0; y < 5; ++y) numbers.push_back(h.numbers()[y][x]);
        return numbers;
    }
    std::string savedFile() const {
        return engine::FileUtils::shared().getStringFromFile(h.dataDir() + "savedata.json");
    }
    // The numbers of the saved game, [y][x].
    AppHarness::Board savedNumbers() const {
        Json::Value file, game;
        Json::Reader().parse(savedFile(), file, false);
        Json::Reader().parse(file["savedata"].asString(), game, false);
        AppHarness::Board board{};
        for (int i = 0; i < 25; ++i) board[i % 5][i / 5] = game["cellsNumbers"][i].asInt();
        return board;
    }

    AppHarness h;
};

TEST_F(MergeFlow, AMergeScoresSoundsAnimatesFallsRefillsAndSaves) {
    start(kColumnOfTwos);
    // Two refills (2 and 2, from draws below 80), then the knock's draw (2 & 3) + 1 = 3.
    engine::Random::shared().script({60, 60, 2});

    h.pressCell(1, 2);
    EXPECT_EQ(selectedCount(), 3);
    h.moveToCell(1, 1);
    h.moveToCell(1, 0);
    EXPECT_EQ(selectedCount(), 3);
    RefPtr<TileNode> target = h.tileAt(1, 0), fromRow1 = h.tileAt(1, 1), fromRow2 = h.tileAt(1, 2);
    RefPtr<TileNode> falling = h.tileAt(1, 3);  // the 1 above the group
    const std::string before = savedFile();
    const std::size_t soundsBefore = h.sounds().audible().size();

    h.releaseCell(1, 0);
    const long F = h.frame();

    // Same frame: three 2s score 3 × 2² = 12, the best score follows, the HUD shows it, the
    // merge sound plays, the model has merged and input is locked.
    EXPECT_EQ(h.model().getCurrentScore(), 12);
    EXPECT_EQ(h.model().getBestScore(), 12);
    EXPECT_EQ(h.hud().getScoreLabel()->getString(), "12");
    auto audible = h.sounds().audible();
    ASSERT_EQ(audible.size(), soundsBefore + 1);
    EXPECT_EQ(audible.back().file, "fx_number2.wav");
    EXPECT_EQ(audible.back().gain, 1.0f);
    EXPECT_FALSE(audible.back().loop);
    EXPECT_EQ(audible.back().frame, F);
    EXPECT_EQ(column(1), (std::vector<int>{3, 0, 0, 1, 3}));
    EXPECT_TRUE(h.grid().areTilesUpdating());
    // The merged tiles left the list, slide under the others and are off their state.
    EXPECT_FALSE(h.grid().getTiles().contains(fromRow1.get()));
    EXPECT_TRUE(fromRow1->markedForRemoval);
    EXPECT_EQ(fromRow1->getLocalZOrder(), -1);
    EXPECT_EQ(fromRow2->getState(), TileNode::kNormal);
    EXPECT_EQ(target->getNumberLabel()->getString(), "2");

    // Merged tiles travel 16 points a frame and go the frame after they arrive: one pitch
    // (54.4) takes 4 frames, two pitches 7.
    h.step(3);  // F + 3
    EXPECT_EQ(fromRow1->getPosition(), target->getPosition());
    EXPECT_NE(fromRow1->getParent(), nullptr);
    h.step();  // F + 4
    EXPECT_EQ(fromRow1->getParent(), nullptr);
    EXPECT_NE(fromRow2->getParent(), nullptr);

    // The first step: the target shows its new number and colour; the stack above falls a row.
    EXPECT_EQ(target->getNumberLabel()->getString(), "2");
    h.step(kFirstStep - 4);  // F + 5
    EXPECT_EQ(target->getNumberLabel()->getString(), "3");
    EXPECT_EQ(target->getTileSprite()->getColor(), TileNode::getTileColorForNumber(3));
    EXPECT_EQ(column(1), (std::vector<int>{3, 0, 1, 3, 0}));
    EXPECT_EQ(falling->getTargetPosition(), h.grid().getTileCoordinatesForTilePosition(engine::Vec2(1, 2)));
    h.step(2);  // F + 7
    EXPECT_EQ(fromRow2->getParent(), nullptr);

    // Gravity step, then a refill of the top cell.
    const long refill1 = F + kFirstStep + kGravityStep;
    h.step(static_cast<int>(refill1 - h.frame()) - 1);
    EXPECT_EQ(column(1)[4], 0);
    h.step();
    EXPECT_EQ(column(1), (std::vector<int>{3, 0, 1, 3, 2}));
    // The refilled tile appears in place at the next step, which lets the column fall again.
    h.step(kRefillStep);
    const long fall2 = refill1 + kRefillStep;
    EXPECT_EQ(h.frame(), fall2);
    EXPECT_EQ(column(1), (std::vector<int>{3, 1, 3, 2, 0}));
    TileNode* refilled = h.tileAt(1, 3);
    ASSERT_NE(refilled, nullptr);
    EXPECT_EQ(refilled->getNumber(), 2);

    // The falling 1 has reached what was its column's lowest hole: the knock comes D later.
    const long knock = fall2 + kLanding;
    const long refill2 = fall2 + kGravityStep;
    const long settle = refill2 + kRefillStep;
    h.step(static_cast<int>(refill2 - h.frame()));
    EXPECT_EQ(column(1), (std::vector<int>{3, 1, 3, 2, 2}));
    EXPECT_EQ(savedFile(), before);
    EXPECT_TRUE(h.grid().areTilesUpdating());
    h.step(static_cast<int>(settle - h.frame()));

    // Settled: unlocked, saved as it stands, and the knock.
    EXPECT_FALSE(h.grid().areTilesUpdating());
    EXPECT_EQ(savedNumbers(), h.numbers());
    EXPECT_EQ(h.grid().getTiles().size(), 25u);
    audible = h.sounds().audible();
    ASSERT_EQ(audible.size(), soundsBefore + 2);
    EXPECT_EQ(audible.back().file, "fx_wood3.wav");
    EXPECT_EQ(audible.back().gain, 0.3f);
    EXPECT_EQ(audible.back().frame, knock);
    EXPECT_EQ(engine::Random::shared().scriptedLeft(), 0u);

    // Every tile glides onto its cell.
    h.wait(1.0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(h.tileAt(x, y)->getPosition(),
                      h.grid().getTileCoordinatesForTilePosition(engine::Vec2(float(x), float(y))));
}

TEST_F(MergeFlow, TheTileUnderTheFingerAtReleaseGetsTheNumber) {
    start(kColumnOfTwos);
    engine::Random::shared().script({10, 10, 0});
    h.swipe({{1, 0}, {1, 1}, {1, 2}});
    EXPECT_EQ(column(1), (std::vector<int>{0, 0, 3, 1, 3}));
}

// Two groups of 2s that do not touch: (0, 0)-(0, 1) and (2, 0)-(3, 0), with a 3 between them.
const AppHarness::Board kTwoGroups = {{
    {2, 3, 2, 2, 1},
    {2, 1, 3, 1, 3},
    {1, 3, 1, 3, 1},
    {3, 1, 3, 1, 3},
    {1, 3, 1, 3, 1},
}};

TEST_F(MergeFlow, ReleasingOnAnotherGroupOfTheSameNumberMergesNothing) {
    start(kTwoGroups);
    const std::size_t sounds = h.sounds().audible().size();
    h.pressCell(0, 0);
    EXPECT_EQ(selectedCount(), 2);
    // Onto the 3: off the group, the selection drops with the release sound.
    h.moveToCell(1, 0);
    EXPECT_EQ(selectedCount(), 0);
    ASSERT_EQ(h.sounds().audible().size(), sounds + 1);
    EXPECT_EQ(h.sounds().audible().back().file, "fx_release.wav");
    EXPECT_EQ(h.sounds().audible().back().gain, 0.2f);
    // Onto the other group of 2s: still not the group the touch began on, and dropping an empty
    // selection is silent.
    h.moveToCell(2, 0);
    EXPECT_EQ(selectedCount(), 0);
    h.releaseCell(2, 0);
    EXPECT_EQ(h.numbers(), kTwoGroups);
    EXPECT_EQ(h.model().getCurrentScore(), 0);
    EXPECT_FALSE(h.grid().areTilesUpdating());
    EXPECT_EQ(h.sounds().audible().size(), sounds + 1);
}

TEST_F(MergeFlow, SlidingBackOntoTheGroupSelectsItAgain) {
    start(kTwoGroups);
    h.pressCell(0, 0);
    h.moveToCell(1, 0);
    EXPECT_EQ(selectedCount(), 0);
    h.moveToCell(0, 1);
    EXPECT_EQ(selectedCount(), 2);
}

TEST_F(MergeFlow, SlidingOffTheBoardDropsTheSelectionAndTheReleaseOnlyResets) {
    start(kTwoGroups);
    const std::size_t sounds = h.sounds().audible().size();
    h.pressCell(0, 0);
    EXPECT_EQ(selectedCount(), 2);
    const engine::Vec2 offBoard = h.cellPoint(0, 0) - engine::Vec2(40.0f, 0.0f);  // in the margin
    h.moveTo(offBoard);
    EXPECT_EQ(selectedCount(), 0);
    EXPECT_EQ(h.sounds().audible().size(), sounds + 1);
    h.release(offBoard);
    EXPECT_EQ(h.numbers(), kTwoGroups);
    EXPECT_EQ(h.sounds().audible().size(), sounds + 1);

    // A touch that begins off the cells never selects, even when it slides onto the group.
    h.press(offBoard);
    h.moveToCell(0, 0);
    h.moveToCell(0, 1);
    EXPECT_EQ(selectedCount(), 0);
    h.releaseCell(0, 1);
    EXPECT_EQ(h.numbers(), kTwoGroups);
}

TEST_F(MergeFlow, ALoneTileIsNeverSelectedNorMerged) {
    start(kTwoGroups);
    h.pressCell(1, 0);
    EXPECT_EQ(selectedCount(), 0);
    // Sliding about on it (the finger stays in its cell) selects it no more than the press did.
    const engine::Vec2 centre = h.cellPoint(1, 0);
    for (engine::Vec2 on : {centre, centre + engine::Vec2(6.0f, 4.0f), centre - engine::Vec2(5.0f, 7.0f)}) {
        h.moveTo(on);
        EXPECT_EQ(selectedCount(), 0);
    }
    h.releaseCell(1, 0);
    EXPECT_EQ(h.numbers(), kTwoGroups);
    EXPECT_TRUE(h.sounds().audible().empty());
}

// The 3s at the bottom left merge into (1, 0), which then makes a pair with the 4 beside it.
// Nothing else on the board can merge.
const AppHarness::Board kMergeMakesAPair = {{
    {3, 3, 4, 9, 5},
    {5, 6, 7, 8, 6},
    {8, 9, 5, 6, 7},
    {6, 7, 8, 9, 5},
    {9, 5, 6, 7, 8},
}};

TEST_F(MergeFlow, MovesDuringTheMergeCycleSelectNothing) {
    start(kMergeMakesAPair);
    h.tap(h.cellPoint(1, 0));
    ASSERT_EQ(h.numbers()[0][1], 4);
    ASSERT_EQ(h.model().getConnectedCellsForStartingPosition(engine::Vec2(1, 0), false, true).size(), 2u);
    // While the cycle runs, a finger slides over the new pair, from the tile that got the merge:
    // the moves are the locked board's too.
    int moves = 0;
    while (h.grid().areTilesUpdating()) {
        h.pressCell(1, 0);
        h.moveToCell(2, 0);
        if (!h.grid().areTilesUpdating()) break;
        ++moves;
        EXPECT_EQ(selectedCount(), 0) << "move " << moves;
        h.moveToCell(1, 0);
        EXPECT_EQ(selectedCount(), 0) << "move " << moves;
    }
    EXPECT_GT(moves, 0);
    // No selection was made, so none was dropped with the release sound.
    for (const auto& p : h.sounds().audible()) EXPECT_NE(p.file, "fx_release.wav");
}

TEST_F(MergeFlow, InputIsLockedFromTheReleaseUntilTheBoardSettles) {
    start(kTwoGroups);
    engine::Random::shared().script({10, 10, 10, 10});
    h.swipe({{0, 1}, {0, 0}});
    const long F = h.frame();
    const int score = h.model().getCurrentScore();
    EXPECT_EQ(score, 8);
    // A whole tap on the other group in the 0.1 s before the first step does nothing.
    h.pressCell(2, 0);
    EXPECT_EQ(selectedCount(), 0);
    h.releaseCell(3, 0);
    EXPECT_LT(h.frame(), F + kFirstStep);
    // And so does every tap on the way to the settled board.
    while (h.grid().areTilesUpdating()) {
        h.pressCell(2, 0);
        EXPECT_EQ(selectedCount(), 0);
        if (!h.grid().areTilesUpdating()) break;
        h.releaseCell(3, 0);
    }
    EXPECT_EQ(h.model().getCurrentScore(), score);
    // Once it has settled, the same group can be pressed and merged.
    h.releaseCell(3, 0);  // ends the touch that began while locked
    h.pressCell(2, 0);
    EXPECT_EQ(selectedCount(), 2);
    h.releaseCell(3, 0);
    EXPECT_EQ(h.model().getCurrentScore(), score + 8);
}

// Two 10s side by side on a board whose highest number is 10; nothing else can merge, and after
// the merge nothing can.
const AppHarness::Board kTwoTens = {{
    {10, 10, 4, 5, 6},
    {5, 6, 7, 8, 9},
    {8, 9, 4, 5, 6},
    {6, 7, 8, 9, 4},
    {4, 5, 6, 7, 8},
}};

TEST_F(MergeFlow, TheFirstElevenKeepsInputLockedUntilTheVictoryStep) {
    start(kTwoTens);
    // The refill at (1, 4) gets a 1 (the lowest draw); then the knock's draw.
    engine::Random::shared().script({0, 0});
    h.swipe({{1, 0}, {0, 0}});
    auto audible = h.sounds().audible();
    EXPECT_EQ(audible.back().file, "fx_number10.wav");
    EXPECT_EQ(audible.back().gain, 0.3f);
    EXPECT_EQ(h.model().getCurrentScore(), 200);
    EXPECT_TRUE(h.grid().isVictoryPending());

    // The step that creates the refilled tile finds nothing more to do: the board settles.
    ASSERT_GT(h.stepUntil([&] { return h.grid().getTiles().size() == 25u; }, 120), 0);
    const long settled = h.frame();
    EXPECT_TRUE(h.grid().areTilesUpdating());
    EXPECT_FALSE(h.model().isAnyMoveAvailable());

    // The victory step runs on the game layer 0.5 s after the settled board; input stays locked
    // until then, and the end of the game is not checked on this path.
    const std::string screenshot = numora::GameLayer::screenshotPath();
    h.step(29);
    EXPECT_TRUE(h.grid().areTilesUpdating());
    EXPECT_FALSE(h.layer().getVictoryNode()->isVisible());
    EXPECT_TRUE(h.messages().named("submitScoreReceiver").empty());
    h.step();
    EXPECT_EQ(h.frame(), settled + 30);
    EXPECT_FALSE(h.grid().areTilesUpdating());
    EXPECT_FALSE(h.grid().isVictoryPending());
    EXPECT_TRUE(h.layer().getVictoryNode()->isVisible());
    audible = h.sounds().audible();
    EXPECT_EQ(audible.back().file, "fx_victory.wav");
    EXPECT_EQ(audible.back().gain, 0.2f);
    EXPECT_EQ(audible.back().frame, settled + 30);
    // The picture of that frame, with the new 11 on the board (before the dialog fades in).
    h.waitForCaptures();
    engine::Image shot;
    ASSERT_TRUE(engine::ImageCodec::shared().decode(screenshot, shot));
    EXPECT_TRUE(testsupport::near(h.pixelOf(shot, h.cellPoint(0, 0) + engine::Vec2(0, -15)),
                                  engine::Color4B(TileNode::getTileColorForNumber(11)), 40));
    h.wait(3.0);
    EXPECT_TRUE(h.messages().named("submitScoreReceiver").empty());
    EXPECT_EQ(h.messages().events(), std::vector<std::string>{"Game/New Game"});
}

TEST_F(MergeFlow, ElevensAfterTheFirstDoNotWinAgain) {
    AppHarness::Board board = kTwoTens;
    board[4][0] = 11;
    start(board);
    engine::Random::shared().script({0, 0});
    h.swipe({{1, 0}, {0, 0}});
    EXPECT_FALSE(h.grid().isVictoryPending());
    EXPECT_EQ(h.sounds().audible().back().file, "fx_number10.wav");
}

TEST_F(MergeFlow, MergingTwelvesPlaysTheElevenSound) {
    AppHarness::Board board = kTwoTens;
    board[0][0] = board[0][1] = 12;
    start(board);
    engine::Random::shared().script({0, 0});
    h.swipe({{1, 0}, {0, 0}});
    EXPECT_EQ(h.sounds().audible().back().file, "fx_number11.wav");
    EXPECT_EQ(h.sounds().audible().back().gain, 0.3f);
    EXPECT_EQ(h.model().getCurrentScore(), 288);
}

}  // namespace
