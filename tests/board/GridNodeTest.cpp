/*
 * Checks the board node against fixed numbers: its size and cell centres on two screen shapes, the
 * way back from a touch to a cell, starting and resetting a game, and the clipping window that
 * opens frame by frame. Each test makes a grid in the fixture's scene and reads the results from
 * the grid, the shared model or the host's recorded calls. The geometry follows one rule: a cell
 * centre lies at 8.4 + pitch * (cell + 0.5), with a pitch of 54.4 on the normal screen and 57.664
 * on the narrow one.
 */
#include <gtest/gtest.h>

#include "board/BoardFixture.h"
#include "board/GridNode.h"
#include "board/TileNode.h"
#include "engine/scene/Sprite.h"

namespace {

using engine::Vec2;
using numora::GridNode;

class GridTest : public boardtest::BoardTest {
  protected:
    GridNode* makeGrid(Vec2 position = Vec2(20, 40)) {
        GridNode* grid = GridNode::createWithNodeGameLayer(scene, host.get());
        grid->setPosition(position);
        return grid;
    }
};

TEST_F(GridTest, TheBoardIsASquareBackgroundBelowTheTilesWithClippingOff) {
    struct Case {
        int w, h;
        float side;
    };
    // The normal side is five pitches and two margins: 5 * 54.4 + 2 * 8.4 = 288.8. The narrow side
    // is 1.06 times that, 306.128.
    for (Case c : {Case{400, 600, 288.8f}, Case{540, 960, 306.128f}}) {
        SCOPED_TRACE(c.w);
        setScreen(c.w, c.h);
        GridNode* grid = makeGrid();
        engine::Sprite* background = grid->getBackgroundSprite();
        EXPECT_FLOAT_EQ(background->getContentSize().width, c.side);
        EXPECT_FLOAT_EQ(background->getContentSize().height, c.side);
        EXPECT_EQ(background->getPosition(), Vec2(c.side / 2, c.side / 2));
        EXPECT_EQ(background->getLocalZOrder(), -2);
        EXPECT_EQ(grid->getParent(), scene);
        EXPECT_FALSE(grid->isClippingEnabled());
        EXPECT_TRUE(grid->isUpdateScheduled());
        // Creating a grid must ask nothing of the host. The check holds for each case because
        // setScreen has just supplied a host with no calls.
        EXPECT_TRUE(host->calls.empty());
    }
}

TEST_F(GridTest, CellCentresOnBothScreenShapes) {
    struct Case {
        int w, h;
        Vec2 cell, centre;
    };
    // The narrow pitch is 1.06 times the normal one, but the 8.4 offset does not grow: cell 4
    // gives 8.4 + 4.5 * 57.664 = 267.888. The last case lies outside the board and shows that
    // cells are not clamped: 8.4 - 0.5 * 54.4 = -18.8.
    const Case cases[] = {
        {400, 600, {0, 0}, {35.6f, 35.6f}},       {400, 600, {4, 4}, {253.2f, 253.2f}},
        {400, 600, {1, 0}, {90.0f, 35.6f}},       {540, 960, {0, 0}, {37.232f, 37.232f}},
        {540, 960, {4, 4}, {267.888f, 267.888f}}, {400, 600, {-1, 5}, {-18.8f, 307.6f}},
    };
    for (const Case& c : cases) {
        setScreen(c.w, c.h);
        GridNode* grid = makeGrid();
        Vec2 at = grid->getTileCoordinatesForTilePosition(c.cell);
        EXPECT_FLOAT_EQ(at.x, c.centre.x) << c.w << " cell " << c.cell.x << "," << c.cell.y;
        EXPECT_FLOAT_EQ(at.y, c.centre.y) << c.w << " cell " << c.cell.x << "," << c.cell.y;
    }
}

TEST_F(GridTest, TouchPointsMapToWholeCellsAndTheMarginToNoCell) {
    setScreen(400, 600);
    GridNode* grid = makeGrid(Vec2(20, 40));
    // Touch points include the grid's own position, so the expected corner is that position plus
    // the margin.
    const Vec2 origin(20 + 8.4f, 40 + 8.4f);  // the cell area's lower-left corner
    struct Case {
        Vec2 point;
        Vec2 cell;
    };
    // The points sit close to the 54.4 pitch, where 54.3 is still column 0 and 54.5 is column 1.
    // Those just left of or below the corner matter because cutting a small negative fraction to
    // an integer would give cell 0. One axis outside is enough to make both coordinates -1.
    const Case cases[] = {
        {origin, {0, 0}},                          // on the left and bottom edges
        {origin + Vec2(54.3f, 54.3f), {0, 0}},     // just inside the first cell
        {origin + Vec2(54.5f, 0.0f), {1, 0}},      // just inside the second column
        {origin + Vec2(-0.01f, 10.0f), {-1, -1}},  // a fraction left of the board
        {origin + Vec2(10.0f, -0.01f), {-1, -1}},  // a fraction below
        {origin + Vec2(-50.0f, 10.0f), {-1, -1}},  // almost a pitch left
        {origin + Vec2(4 * 54.4f + 30, 4 * 54.4f + 30), {4, 4}},
        {origin + Vec2(5 * 54.4f + 0.5f, 10.0f), {-1, -1}},  // the right margin
        {origin + Vec2(10.0f, 5 * 54.4f + 0.5f), {-1, -1}},  // the top margin
    };
    for (const Case& c : cases) {
        EXPECT_EQ(grid->getTilePositionForTouch(c.point), c.cell) << c.point.x << "," << c.point.y;
    }
}

TEST_F(GridTest, AResetOnAnEmptyGridClearsFlagsAndRefreshesTheScores) {
    GridNode* grid = makeGrid();
    grid->resetGrid();
    // Comparing the whole list also fails on an extra call or a changed order.
    EXPECT_EQ(host->calls,
              (std::vector<std::string>{"updateBestScore", "updateScore", "disableLayoutForTutorial"}));
    EXPECT_TRUE(grid->getTiles().empty());
    EXPECT_FALSE(grid->isTutorialOn());
    EXPECT_EQ(grid->getTutorialStepNumber(), 0);
}

TEST_F(GridTest, StartingWithoutASavedGameDrawsANewBoardInPlace) {
    GridNode* grid = makeGrid();
    grid->startGame(true);
    ASSERT_EQ(grid->getTiles().size(), 25u);
    for (numora::TileNode* tile : grid->getTiles()) {
        // The tile id links a tile to the model, which supplies both the expected cell and the
        // expected number.
        const Vec2 cell = model().getPositionForCellId(tile->getTileId());
        EXPECT_EQ(tile->getPosition(), grid->getTileCoordinatesForTilePosition(cell));
        // Equal target and position mean the tile is already in place and has no way left to
        // travel.
        EXPECT_EQ(tile->getTargetPosition(), tile->getPosition());
        EXPECT_EQ(tile->getNumber(), model().getNumberForCellId(tile->getTileId()));
    }
    EXPECT_EQ(host->calls.back(), "loadInterstitialIfNeeded");
    // A second start takes the old tiles off.
    numora::TileNode* old = grid->getTiles().front();
    // This reference keeps the old tile alive, so its parent can still be read after the second
    // start has let go of it.
    engine::RefPtr<numora::TileNode> keep = old;
    grid->startGame(false);
    EXPECT_EQ(old->getParent(), nullptr);
    // Still 25 and not 50: the second start replaces the tiles rather than adding to them.
    EXPECT_EQ(grid->getTiles().size(), 25u);
}

TEST_F(GridTest, TheClippingWindowOpensSixBySevenAFrameThenSwitchesOff) {
    setScreen(400, 600);  // 320 x 480 points
    GridNode* grid = makeGrid();
    grid->setClippingRegion(engine::Rect(62.8f, 8.4f, 163.2f, 108.8f));
    grid->setClippingEnabled(true);
    step();
    // A step alone must not move the window; it opens only after disableClippingAnimated.
    EXPECT_EQ(grid->getClippingRegion(), engine::Rect(62.8f, 8.4f, 163.2f, 108.8f));  // not asked yet
    grid->disableClippingAnimated();
    EXPECT_TRUE(grid->isClippingOpening());

    std::vector<float> bottoms;
    int frames = 0;
    // The cap of 100 makes a window that never closes fail the frame count below instead of
    // hanging the test.
    while (grid->isClippingEnabled() && frames < 100) {
        step();
        ++frames;
        bottoms.push_back(grid->getClippingRegion().origin.y);
    }
    // Wider than 320 after 27 frames, taller than 480 after 54: off on the 55th.
    EXPECT_EQ(frames, 55);
    // The opening flag outlasts the clipping by one step, so code waiting on it sees the end a
    // frame later.
    EXPECT_TRUE(grid->isClippingOpening());
    step();
    EXPECT_FALSE(grid->isClippingOpening());
    // The bottom edge comes down 3.5 a frame, and snaps to the board's bottom line once below it.
    EXPECT_FLOAT_EQ(bottoms[0], 4.9f);
    EXPECT_FLOAT_EQ(bottoms[1], 1.4f);
    // The overshoot to -2.1 stays for one frame, the next puts the edge at 0, and from there it
    // goes on down by 3.5.
    EXPECT_FLOAT_EQ(bottoms[2], -2.1f);
    EXPECT_FLOAT_EQ(bottoms[3], 0.0f);
    EXPECT_FLOAT_EQ(bottoms[4], -3.5f);
}

TEST_F(GridTest, OpeningAWindowThatIsNotClippingOnlyClearsTheFlag) {
    GridNode* grid = makeGrid();
    grid->disableClippingAnimated();
    // No step is needed here: with clipping off there is nothing to animate, and the flag is
    // already false when the call returns.
    EXPECT_FALSE(grid->isClippingOpening());
}

}  // namespace
