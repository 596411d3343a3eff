// The victory dialog's confetti on the real game: spawned and moved only while the dialog is
// visible, in the stated order of random draws, behind or in front of the panel, cleared when the
// dialog closes, and a pass that survives pieces leaving together.
#include <gtest/gtest.h>

#include "board/CorianderNode.h"
#include "e2e/ScreensFixture.h"
#include "engine/base/Random.h"
#include "engine/base/RefVector.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"

namespace {

using engine::RefPtr;
using engine::Vec2;
using numora::CorianderNode;
using screenstest::kWinning;
using screenstest::ScreensTest;

class VictoryConfetti : public ScreensTest {
  protected:
    engine::RefVector<CorianderNode>& pieces() { return *victory().getConfettiNodes(); }
    int piecesOnTheDialog() {
        int n = 0;
        for (engine::Node* child : victory().getChildren())
            n += dynamic_cast<CorianderNode*>(child) != nullptr;
        return n;
    }
};

TEST_F(VictoryConfetti, NothingIsSpawnedOrDrawnWhileTheDialogIsHidden) {
    play(kWinning);
    // The game layer steps the dialog every frame; hidden, it draws nothing from the random source.
    engine::Random::shared().script({1, 2, 3, 4, 5, 6, 7, 8});
    h.wait(2.0);
    EXPECT_EQ(engine::Random::shared().scriptedLeft(), 8u);
    EXPECT_TRUE(pieces().empty());
    EXPECT_EQ(piecesOnTheDialog(), 0);
}

TEST_F(VictoryConfetti, ASpawnDrawsSpawnXColourFourFloatsAndDepthInThatOrder) {
    play(kWinning);
    win();
    h.wait(1.0);
    const std::size_t before = pieces().size();
    ASSERT_GT(before, 0u);
    const engine::Size visible = engine::Director::shared().getVisibleSize();

    // r mod 3 = 1: a piece at x = 1000 mod 320, colour 3 mod 11 + 1, depth draw 7 (behind).
    engine::Random::shared().script({1, 1000, 3, 0, 0, 0, 0, 7});
    h.step();
    EXPECT_EQ(engine::Random::shared().scriptedLeft(), 0u);
    CorianderNode* behind = pieces().back();
    EXPECT_EQ(pieces().size(), before + 1);
    EXPECT_EQ(behind->getDotSprite()->getColor(), numora::TileNode::getTileColorForNumber(4));
    EXPECT_EQ(behind->getLocalZOrder(), -1);
    // Spawned at (1000 mod 320, H + 20) and stepped once in the same frame: -1 + sway(0) = +1 in x.
    EXPECT_EQ(behind->getFrameCount(), 1);
    EXPECT_FLOAT_EQ(behind->getPositionX(), 40.0f - 1.0f + 2.0f);
    EXPECT_FLOAT_EQ(behind->getPositionY(), visible.height + 20.0f - 5.0f);
    EXPECT_EQ(behind->getParent(), &victory());

    // A depth draw of 0 or 1 leaves the piece at depth 0, in front of the panel and buttons.
    for (uint32_t depth : {0u, 1u, 11u, 2u, 12u}) {
        engine::Random::shared().script({2, 5, 0, 0, 0, 0, 0, depth});
        h.step();
        EXPECT_EQ(pieces().back()->getLocalZOrder(), depth % 10 > 1 ? -1 : 0) << depth;
    }

    // r mod 3 = 0: nothing spawns that frame, and only that one value is drawn.
    const std::size_t count = pieces().size();
    const CorianderNode* last = pieces().back();
    engine::Random::shared().script({3, 99});
    h.step();
    EXPECT_EQ(engine::Random::shared().scriptedLeft(), 1u);
    engine::Random::shared().clearScript();
    EXPECT_EQ(pieces().back(), last);
    EXPECT_LE(pieces().size(), count);
}

TEST_F(VictoryConfetti, FallsDuringTheFadeOutThenGoesAllAtOnceAndStaysGone) {
    play(kWinning);
    win();
    h.wait(1.0);
    EXPECT_GT(pieces().size(), 20u);
    EXPECT_EQ(static_cast<int>(pieces().size()), piecesOnTheDialog());

    h.tapNode(victory().getContinueButton());
    const std::size_t atContinue = pieces().size();
    h.step(28);
    // Still raining while the dialog fades (the release frame counts in its 0.5 s).
    EXPECT_TRUE(victory().isVisible());
    EXPECT_GT(pieces().size(), atContinue);
    h.step();
    EXPECT_FALSE(victory().isVisible());
    EXPECT_TRUE(pieces().empty());
    EXPECT_EQ(piecesOnTheDialog(), 0);
    h.wait(2.0);
    EXPECT_TRUE(pieces().empty());
    EXPECT_EQ(piecesOnTheDialog(), 0);
}

TEST_F(VictoryConfetti, AboutOnePieceInFiveFallsInFrontOfThePanel) {
    play(kWinning);
    win();
    int front = 0, total = 0;
    for (int i = 0; i < 600; ++i) {
        h.step();
        // A new piece has had exactly its first step.
        for (CorianderNode* piece : pieces()) {
            if (piece->getFrameCount() != 1) continue;
            ++total;
            front += piece->getLocalZOrder() == 0;
        }
    }
    // Two frames in three bring a piece.
    EXPECT_NEAR(total, 400, 60);
    EXPECT_NEAR(double(front) / total, 0.2, 0.06);
}

TEST_F(VictoryConfetti, PiecesLeavingTogetherInTheDialogsPassAreSteppedOnceAndRemovedOnce) {
    play(kWinning);
    win();
    h.wait(0.5);
    ASSERT_GE(pieces().size(), 8u);
    // Pieces 2, 3 and 4 (adjacent) and the last are put just above the line: they leave this frame.
    std::vector<RefPtr<CorianderNode>> all(pieces().begin(), pieces().end());
    std::vector<int> steps;
    for (const auto& piece : all) steps.push_back(piece->getFrameCount());
    for (std::size_t i : {std::size_t(2), std::size_t(3), std::size_t(4), all.size() - 1})
        all[i]->setPosition(all[i]->getPositionX(), -29.9f);

    engine::Random::shared().script({3});  // no new piece this frame
    h.step();
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i]->getFrameCount(), steps[i] + 1);
        const bool left = i == 2 || i == 3 || i == 4 || i == all.size() - 1;
        EXPECT_EQ(all[i]->getParent() == nullptr, left);
        EXPECT_EQ(pieces().contains(all[i].get()), !left);
    }
    EXPECT_EQ(pieces().size(), all.size() - 4);
    EXPECT_EQ(static_cast<int>(pieces().size()), piecesOnTheDialog());
}

}  // namespace
