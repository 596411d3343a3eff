/*
 * Checks a board tile on its own: the colours derived from its number, the children it is built
 * from, the fade of its highlight overlay, its glide to a target position and its removal after a
 * merge. A test puts a number into the fixture's model, creates a tile for that cell id under the
 * scene, then runs frames with step(), because fades and glides advance per frame. The screen
 * starts out narrow, which enlarges both the tile and its step, so tests that want a plain 8-point
 * step call setScreen before making the tile.
 */
#include <gtest/gtest.h>

#include "board/BoardFixture.h"
#include "board/TileNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"

namespace {

using engine::Color3B;
using engine::RefPtr;
using engine::Vec2;
using numora::TileNode;

class TileTest : public boardtest::BoardTest {
  protected:
    // A tile for an id the model knows, carrying `number`.
    TileNode* makeTile(int number, int32_t id = 7) {
        // The number has to be in the model first, because the tile takes its number from there
        // when it is created.
        model().setNumberForCellId(id, number);
        return TileNode::createWithNodeId(scene, id);
    }
    // Each value is read after its frame has run, so the first entry is already one fade step on
    // from the opacity at the call.
    std::vector<int> overlayOver(TileNode* tile, int frames) {
        std::vector<int> seen;
        for (int i = 0; i < frames; ++i) {
            step();
            seen.push_back(tile->getHighlightSprite()->getOpacity());
        }
        return seen;
    }
};

TEST_F(TileTest, ColoursFollowTheNumberAndTurnGreyPastEleven) {
    struct Row {
        int n;
        Color3B tile, text;
    };
    // From 12 up, each tile channel is 50 * (n - 11): 16 gives 250, and 17 gives 300, which wraps
    // to 300 - 256 = 44.
    const Row rows[] = {
        {1, {193, 246, 255}, {0, 122, 142}},
        {2, {255, 215, 207}, {255, 138, 116}},
        {3, {200, 252, 189}, {51, 195, 35}},
        {4, {239, 187, 254}, {186, 95, 209}},
        {5, {255, 250, 193}, {213, 197, 19}},
        {6, {151, 255, 223}, {40, 191, 144}},
        {7, {255, 196, 147}, {231, 132, 50}},
        {8, {215, 255, 110}, {140, 183, 29}},
        {9, {255, 163, 197}, {215, 52, 113}},
        {10, {255, 253, 105}, {182, 71, 28}},
        {11, {30, 137, 254}, {255, 255, 255}},
        {12, {50, 50, 50}, {255, 255, 255}},
        {13, {100, 100, 100}, {255, 255, 255}},
        {14, {150, 150, 150}, {255, 255, 255}},
        {15, {200, 200, 200}, {255, 255, 255}},
        {16, {250, 250, 250}, {255, 255, 255}},
        // Past 16 the grey wraps as a byte; below 1 it is black.
        {17, {44, 44, 44}, {255, 255, 255}},
        {0, {0, 0, 0}, {255, 255, 255}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.n);
        EXPECT_EQ(TileNode::getTileColorForNumber(r.n), r.tile);
        EXPECT_EQ(TileNode::getTextColorForNumber(r.n), r.text);
    }
}

TEST_F(TileTest, ATileIsBuiltFromItsCellAndAddedUnplaced) {
    TileNode* tile = makeTile(5);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->getParent(), scene);
    EXPECT_EQ(tile->getTileId(), 7);
    EXPECT_EQ(tile->getNumber(), 5);
    EXPECT_EQ(tile->getPosition(), Vec2());
    const auto& children = tile->getChildren();
    ASSERT_EQ(children.size(), 3u);
    // The order of the children is checked too: the overlay comes after the tile sprite and the
    // number last.
    EXPECT_EQ(children[0], tile->getTileSprite());
    EXPECT_EQ(children[1], tile->getHighlightSprite());
    EXPECT_EQ(children[2], tile->getNumberLabel());
    EXPECT_EQ(tile->getNumberLabel()->getString(), "5");
    EXPECT_EQ(tile->getNumberLabel()->getScale(), 0.5f);
    EXPECT_EQ(tile->getNumberLabel()->getColor(), TileNode::getTextColorForNumber(5));
    EXPECT_EQ(tile->getTileSprite()->getColor(), TileNode::getTileColorForNumber(5));
    EXPECT_EQ(tile->getHighlightSprite()->getColor(), TileNode::getTileColorForNumber(5));
    EXPECT_EQ(tile->getHighlightSprite()->getOpacity(), 0);
    EXPECT_TRUE(tile->isCascadeOpacityEnabled());
    EXPECT_TRUE(tile->isUpdateScheduled());
    EXPECT_EQ(tile->getScale(), 1.06f);  // the 9 : 16 screen is narrow
}

TEST_F(TileTest, OnANormalScreenTheTileIsUnscaled) {
    setScreen(400, 600);
    EXPECT_EQ(makeTile(1)->getScale(), 1.0f);
}

TEST_F(TileTest, TheOverlayFadesInQuicklyAndOutSlowly) {
    TileNode* tile = makeTile(3);
    tile->setState(TileNode::kSelected);
    // Fading in adds 40 a frame up to 200, then 20; the last step, 240 + 20, is capped at 255.
    EXPECT_EQ(overlayOver(tile, 9), (std::vector<int>{40, 80, 120, 160, 200, 220, 240, 255, 255}));
    tile->setState(TileNode::kNormal);
    std::vector<int> out = overlayOver(tile, 16);
    // Fading out takes 30 a frame at first (255, 225, 195), then 15, and stops at 0.
    EXPECT_EQ(out, (std::vector<int>{225, 195, 180, 165, 150, 135, 120, 105, 90, 75, 60, 45, 30, 15, 0, 0}));
    // A change of state in the middle of a fade goes on from where it is.
    tile->setState(TileNode::kSelected);
    overlayOver(tile, 2);
    tile->setState(TileNode::kNormal);
    // Two frames of fading in reached 80, and one slow step out leaves 80 - 15 = 65.
    EXPECT_EQ(overlayOver(tile, 1), (std::vector<int>{65}));
}

TEST_F(TileTest, ATileGlidesAFixedStepAFrameAndLandsExactly) {
    setScreen(400, 600);
    TileNode* tile = makeTile(2);
    tile->setPosition(Vec2(10, 100));
    tile->setTargetPosition(Vec2(10, 80));
    step();
    EXPECT_EQ(tile->getPosition(), Vec2(10, 92));
    step();
    EXPECT_EQ(tile->getPosition(), Vec2(10, 84));
    step();  // 4 points left: less than a step
    EXPECT_EQ(tile->getPosition(), Vec2(10, 80));
    // Diagonal moves keep the step length.
    tile->setTargetPosition(Vec2(40, 120));
    step();
    // The offset (30, 40) is 50 long, so one 8-point step moves the tile by about (4.8, 6.4).
    EXPECT_NEAR(tile->getPosition().distance(Vec2(10, 80)), 8.0f, 1e-4f);
}

TEST_F(TileTest, NarrowScreensMoveFurtherPerFrame) {
    TileNode* tile = makeTile(2);
    tile->setPosition(Vec2(0, 100));
    tile->setTargetPosition(Vec2(0, 0));
    step();
    // The 8-point step grows with the tile's scale: 8 * 1.06 = 8.48.
    EXPECT_FLOAT_EQ(tile->getPositionY(), 100.0f - 8.48f);
    // Marking a tile in mid-glide doubles its step from the next frame on: 2 * 8.48 = 16.96.
    tile->markedForRemoval = true;
    step();
    EXPECT_FLOAT_EQ(tile->getPositionY(), 100.0f - 8.48f - 16.96f);
}

TEST_F(TileTest, AMergedTileSlidesAtDoubleSpeedAndGoesTheFrameAfterArriving) {
    setScreen(400, 600);
    // The test holds its own reference, since the tile is still inspected after it has left the
    // scene.
    RefPtr<TileNode> tile = makeTile(4);
    tile->setPosition(Vec2(0, 54.4f));
    tile->setTargetPosition(Vec2(0, 0));
    tile->markedForRemoval = true;
    step(3);
    // Three double steps cover 3 * 16 = 48 points; the 6.4 left are less than one step, so the
    // next frame lands exactly.
    EXPECT_FLOAT_EQ(tile->getPositionY(), 54.4f - 48.0f);
    step();  // arrives
    EXPECT_EQ(tile->getPosition(), Vec2(0, 0));
    EXPECT_EQ(tile->getParent(), scene);
    step();  // gone, with its children
    EXPECT_EQ(tile->getParent(), nullptr);
    EXPECT_EQ(tile->getChildrenCount(), 0u);
    // Removal also clears the tile's pointer to its label, so code that runs later must expect
    // null here.
    EXPECT_EQ(tile->getNumberLabel(), nullptr);
    EXPECT_FALSE(tile->isUpdateScheduled());
    tile->removeFromGame();  // twice is harmless
    EXPECT_EQ(tile->getParent(), nullptr);
}

TEST_F(TileTest, TheNumberFollowsTheModelButNeverBecomesZero) {
    TileNode* tile = makeTile(2);
    model().setNumberForCellId(7, 3);
    tile->updateTileNumber();
    EXPECT_EQ(tile->getNumber(), 3);
    EXPECT_EQ(tile->getNumberLabel()->getString(), "3");
    EXPECT_EQ(tile->getTileSprite()->getColor(), TileNode::getTileColorForNumber(3));
    EXPECT_EQ(tile->getNumberLabel()->getColor(), TileNode::getTextColorForNumber(3));
    model().setNumberForCellId(7, 0);  // the model forgets the id
    tile->updateTileNumber();
    // A zero from the model is ignored, and the tile keeps showing its last number.
    EXPECT_EQ(tile->getNumber(), 3);
    EXPECT_EQ(tile->getNumberLabel()->getString(), "3");
}

}  // namespace
