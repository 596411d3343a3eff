// The confetti piece: its random draws in their order, one step of fall, sway, spin and flip, and
// leaving the dialog's list when it has fallen, also in the middle of a pass over that list.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "board/BoardFixture.h"
#include "board/CorianderNode.h"
#include "board/TileNode.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Random.h"
#include "engine/base/RefVector.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"

namespace {

using engine::RefPtr;
using engine::Vec2;
using numora::CorianderNode;

constexpr uint32_t kTop = 0x7fffffffu;  // the largest lrand48 value

// The piece's own formula, for the expected values.
float between(float lo, float hi, uint32_t q) {
    return lo + static_cast<float>(q) / (2147483648.0f / (hi - lo));
}

// The game layer as the confetti sees it: the way to the victory dialog's list.
class ConfettiHost : public boardtest::RecordingHost {
  public:
    using RecordingHost::RecordingHost;
    engine::RefVector<CorianderNode>* getConfettiNodes() override { return &pieces; }
    engine::RefVector<CorianderNode> pieces;
};

class Confetti : public boardtest::BoardTest {
  protected:
    void SetUp() override {
        BoardTest::SetUp();
        confettiHost = std::make_unique<ConfettiHost>(scene);
        dialog = engine::Node::create();
        scene->addChild(dialog);
    }
    // A piece at `at` whose draws are these: the colour, then spin, sway, x and y speeds.
    CorianderNode* make(Vec2 at, uint32_t colour = 0, uint32_t spin = 0, uint32_t sway = 0, uint32_t vx = 0,
                        uint32_t vy = 0) {
        engine::Random::shared().script({colour, spin, sway, vx, vy});
        CorianderNode* piece = CorianderNode::createWithNodeGameLayerPosition(dialog, confettiHost.get(), at);
        EXPECT_EQ(engine::Random::shared().scriptedLeft(), 0u);
        confettiHost->pieces.pushBack(piece);
        return piece;
    }
    // One pass of the dialog over its list.
    void pass() {
        confettiHost->pieces.forEach([](CorianderNode* piece) { piece->update(1.0f / 60.0f); });
    }

    std::unique_ptr<ConfettiHost> confettiHost;
    engine::Node* dialog = nullptr;
};

TEST_F(Confetti, DrawsTheColourThenSpinSwayAndBothSpeedsInThatOrder) {
    const uint32_t spin = 1u << 30, sway = 3u << 28, vx = 1u << 29, vy = 3u << 29;
    CorianderNode* piece = make(Vec2(100, 500), 21, spin, sway, vx, vy);

    EXPECT_FLOAT_EQ(piece->getSpinSpeed(), 2.5f);
    EXPECT_FLOAT_EQ(piece->getSwayFrequency(), 0.0375f);
    EXPECT_FLOAT_EQ(piece->getVelocityX(), -0.5f);
    EXPECT_FLOAT_EQ(piece->getVelocityY(), -2.0f);
    EXPECT_EQ(piece->getSpinSpeed(), between(0, 5, spin));
    EXPECT_EQ(piece->getSwayFrequency(), between(0, 0.1f, sway));
    EXPECT_EQ(piece->getVelocityX(), between(-1, 1, vx));
    EXPECT_EQ(piece->getVelocityY(), between(-5, -1, vy));

    // 21 mod 11 + 1: the colour of an 11.
    engine::Sprite* dot = piece->getDotSprite();
    EXPECT_EQ(dot->getColor(), numora::TileNode::getTileColorForNumber(11));
    EXPECT_EQ(dot->getParent(), piece);
    EXPECT_FLOAT_EQ(dot->getScaleX(), 100.0f);
    EXPECT_FLOAT_EQ(dot->getScaleY(), 50.0f);
    EXPECT_EQ(piece->getPosition(), Vec2(100, 500));
    EXPECT_EQ(piece->getParent(), dialog);
    EXPECT_EQ(piece->getLocalZOrder(), 0);
    EXPECT_TRUE(piece->isCascadeOpacityEnabled());
    EXPECT_EQ(piece->getFrameCount(), 0);
    EXPECT_FALSE(piece->getIsFlipGrowing());
    EXPECT_FALSE(piece->isUpdateScheduled());
}

TEST_F(Confetti, EveryDrawLiesInItsRangeAtBothEnds) {
    CorianderNode* low = make(Vec2(0, 0), 0, 0, 0, 0, 0);
    EXPECT_EQ(low->getSpinSpeed(), 0.0f);
    EXPECT_EQ(low->getSwayFrequency(), 0.0f);
    EXPECT_EQ(low->getVelocityX(), -1.0f);
    EXPECT_EQ(low->getVelocityY(), -5.0f);
    // The largest draw rounds to 2^31 as a float, which would give the upper bound itself.
    CorianderNode* high = make(Vec2(0, 0), 0, kTop, kTop, kTop, kTop);
    EXPECT_LT(high->getSpinSpeed(), 5.0f);
    EXPECT_GT(high->getSpinSpeed(), 4.9999f);
    EXPECT_LT(high->getSwayFrequency(), 0.1f);
    EXPECT_LT(high->getVelocityX(), 1.0f);
    EXPECT_LT(high->getVelocityY(), -1.0f);
    EXPECT_GT(high->getVelocityY(), -1.0001f);
}

TEST_F(Confetti, ColoursAreTheElevenTileColoursNeverGrey) {
    for (uint32_t r : {0u, 1u, 5u, 10u, 11u, 12u, 21u, 4294967295u}) {
        SCOPED_TRACE(r);
        CorianderNode* piece = make(Vec2(0, 0), r);
        EXPECT_EQ(piece->getDotSprite()->getColor(),
                  numora::TileNode::getTileColorForNumber(static_cast<int>(r % 11) + 1));
    }
}

TEST_F(Confetti, OneStepFallsSwaysSpinsAndFlips) {
    CorianderNode* piece = make(Vec2(100, 500), 0, 1u << 30, 1u << 30, 1u << 29, 3u << 29);
    piece->update(1.0f / 60.0f);
    EXPECT_EQ(piece->getFrameCount(), 1);
    const float sway = 2.0f * std::cos(1.0f * 0.05f);
    EXPECT_FLOAT_EQ(piece->getSwayOffset(), sway);
    EXPECT_FLOAT_EQ(piece->getRotation(), 2.5f);
    EXPECT_FLOAT_EQ(piece->getPositionX(), 100.0f - 0.5f + sway);
    EXPECT_FLOAT_EQ(piece->getPositionY(), 498.0f);
    EXPECT_FLOAT_EQ(piece->getScaleY(), 0.9f);

    piece->update(1.0f / 60.0f);
    const float sway2 = 2.0f * std::cos(2.0f * 0.05f);
    EXPECT_FLOAT_EQ(piece->getSwayOffset(), sway2);
    // The sway adds up step after step.
    EXPECT_FLOAT_EQ(piece->getPositionX(), 100.0f - 1.0f + sway + sway2);
    EXPECT_FLOAT_EQ(piece->getRotation(), 5.0f);
    EXPECT_FLOAT_EQ(piece->getScaleX(), 1.0f);
}

TEST_F(Confetti, AFullFlipTakesTwentySteps) {
    CorianderNode* piece = make(Vec2(100, 5000));
    for (int i = 1; i <= 10; ++i) piece->update(0);
    EXPECT_NEAR(piece->getScaleY(), 0.0f, 1e-6f);
    EXPECT_TRUE(piece->getIsFlipGrowing());
    for (int i = 1; i <= 9; ++i) piece->update(0);
    EXPECT_TRUE(piece->getIsFlipGrowing());
    piece->update(0);
    EXPECT_NEAR(piece->getScaleY(), 1.0f, 1e-6f);
    EXPECT_FALSE(piece->getIsFlipGrowing());
    // And again.
    for (int i = 1; i <= 20; ++i) piece->update(0);
    EXPECT_NEAR(piece->getScaleY(), 1.0f, 1e-6f);
}

TEST_F(Confetti, AfterFallingBelowTheScreenItLeavesTheDialogAndTheList) {
    const float height = engine::Director::shared().getVisibleSize().height;
    // The slowest fall there is: just over a point a step.
    RefPtr<CorianderNode> piece = make(Vec2(160, height + 20), 0, 0, 0, 1u << 30, kTop);
    int steps = 0;
    while (piece->getParent() && steps < 10000) {
        pass();
        ++steps;
    }
    EXPECT_LE(steps, static_cast<int>(height) + 51);
    EXPECT_LT(piece->getPositionY(), -30.0f);
    EXPECT_FALSE(confettiHost->pieces.contains(piece.get()));
    EXPECT_EQ(piece->getDotSprite(), nullptr);
    EXPECT_EQ(piece->getFrameCount(), steps);
    // Above the line it stays.
    RefPtr<CorianderNode> other = make(Vec2(160, -29.5f + 1.0f), 0, 0, 0, 1u << 30, kTop);
    pass();
    EXPECT_EQ(other->getParent(), dialog);
    pass();
    EXPECT_EQ(other->getParent(), nullptr);
}

// Pieces that leave in the same pass, next to each other in the list, are each stepped once and
// removed once; the others still get their step. Run under the address sanitizer, a piece touched
// after it was freed fails here.
TEST_F(Confetti, APassSurvivesNeighboursLeavingTogether) {
    const float height = engine::Director::shared().getVisibleSize().height;
    // Pieces 1, 2 and 3 (adjacent) and the last one go below the line in this pass; the ids tell
    // them apart.
    const std::vector<float> starts = {height, -29.5f, -29.5f, -29.5f, 200.0f, -29.0f};
    std::vector<CorianderNode*> pieces;
    for (float y : starts) pieces.push_back(make(Vec2(100, y), 0, 0, 0, 1u << 30, 1u << 30));
    // Only the dialog and the list hold them, as in the game: the leaving ones die in the pass.
    engine::AutoreleasePool::shared().drain();
    const std::size_t alive = engine::Ref::liveCount();
    std::vector<RefPtr<CorianderNode>> staying = {pieces[0], pieces[4]};

    pass();
    // Four pieces and their dots are gone, once each.
    EXPECT_EQ(engine::Ref::liveCount(), alive - 8);
    ASSERT_EQ(confettiHost->pieces.size(), 2u);
    EXPECT_EQ(confettiHost->pieces.at(0), pieces[0]);
    EXPECT_EQ(confettiHost->pieces.at(1), pieces[4]);
    EXPECT_EQ(dialog->getChildrenCount(), 2u);
    for (const auto& piece : staying) EXPECT_EQ(piece->getFrameCount(), 1);

    // The next pass steps the two that are left, once each.
    pass();
    for (const auto& piece : staying) EXPECT_EQ(piece->getFrameCount(), 2);
}

TEST_F(Confetti, RemoveTakesTheDotOffAndThePieceOffItsParentAndCanBeRepeated) {
    RefPtr<CorianderNode> piece = make(Vec2(10, 10));
    RefPtr<engine::Sprite> dot = piece->getDotSprite();
    piece->remove();
    EXPECT_EQ(dot->getParent(), nullptr);
    EXPECT_EQ(piece->getParent(), nullptr);
    EXPECT_EQ(piece->getChildrenCount(), 0u);
    piece->remove();
    EXPECT_EQ(piece->getParent(), nullptr);
    // The list is the dialog's to clear.
    EXPECT_TRUE(confettiHost->pieces.contains(piece.get()));
}

}  // namespace
