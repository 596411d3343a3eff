// The tutorial overlay over the board: panels sliding in from the right, the tapping hand at the
// cell of each step with its timings, and the empty overlay once the game goes on.
#include <gtest/gtest.h>

#include "board/GridNode.h"
#include "e2e/ScreensFixture.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "screens/TutorialNode.h"

namespace {

using engine::Vec2;
using screenstest::ScreensTest;
using testsupport::nearPoint;

class TutorialOverlay : public ScreensTest {
  protected:
    explicit TutorialOverlay(int width = 540, int height = 960) : ScreensTest(width, height) {}

    // First launch, the new-game button; steps to the frame on which step 1 shows.
    void open() {
        ASSERT_TRUE(h.launch());
        h.tapNode(h.menu().getStartButton());
        ASSERT_GE(h.stepUntil([&] { return tutorial().getCurrentStep() == 1; }, 120), 0);
        shown = h.frame();
    }
    engine::Sprite* hand() const { return tutorial().getHandSprite(); }
    engine::Sprite* ripple() const { return tutorial().getHandPointerSprite(); }
    // Where a cell's centre is in the overlay's coordinates.
    Vec2 cell(int x, int y) const { return tutorial().convertToNodeSpace(h.cellPoint(x, y)); }
    // Steps to the frame on which the hand starts a tap (shown at half opacity and twice its size).
    long nextTapStart(int limit = 300) {
        for (int i = 0; i < limit; ++i) {
            h.step();
            if (hand()->isVisible() && hand()->getOpacity() == 50 && hand()->getScale() == 2.0f)
                return h.frame();
        }
        return -1;
    }
    void mergeAt(int x, int y) {
        h.tap(h.cellPoint(x, y));
        settle();
    }

    long shown = 0;
};

TEST_F(TutorialOverlay, IsBuiltWithPanelOneInPlaceTheOthersOffTheRightEdgeAndTheHandOverItsRipple) {
    ASSERT_TRUE(h.launch());
    const engine::Size visible = engine::Director::shared().getVisibleSize();
    numora::TutorialNode& t = tutorial();
    EXPECT_FALSE(t.isTouchEnabled());
    EXPECT_TRUE(t.isCascadeOpacityEnabled());
    EXPECT_EQ(t.getContentSize().width, visible.width);
    EXPECT_EQ(t.getContentSize().height, visible.height);
    EXPECT_EQ(t.getStepContainer(1)->getPosition(), Vec2(0, 0));
    EXPECT_EQ(t.getStepContainer(2)->getPosition(), Vec2(visible.width, 0));
    EXPECT_EQ(t.getStepContainer(3)->getPosition(), Vec2(visible.width, 0));
    EXPECT_EQ(t.getStepContainer(4), nullptr);
    // Title at 0.6 of the height, picture at 0.8, centred, in every panel.
    for (int step = 1; step <= 3; ++step) {
        const auto& images = t.getStepContainer(step)->getChildren();
        ASSERT_EQ(images.size(), 2u);
        std::vector<float> heights;
        for (engine::Node* image : images) {
            EXPECT_FLOAT_EQ(image->getPositionX(), visible.width * 0.5f);
            heights.push_back(image->getPositionY());
        }
        std::sort(heights.begin(), heights.end());
        EXPECT_FLOAT_EQ(heights[0], static_cast<float>(visible.height * 0.6));
        EXPECT_FLOAT_EQ(heights[1], static_cast<float>(visible.height * 0.8));
    }
    // The ripple was added first, so the hand draws over it; both start hidden.
    const auto& children = t.getChildren();
    const auto at = [&](engine::Node* n) { return std::find(children.begin(), children.end(), n); };
    EXPECT_LT(at(ripple()), at(hand()));
    EXPECT_FALSE(hand()->isVisible());
    EXPECT_FALSE(ripple()->isVisible());
    // Nothing of it is visible before the tutorial.
    EXPECT_FALSE(t.isVisible());
    EXPECT_EQ(t.getOpacity(), 0);
}

TEST_F(TutorialOverlay, TheHandTapsEachStepsCellAndTheRippleIsAtItsFingertip) {
    open();
    const double p = numora::GridNode::pitch();
    struct Expect {
        int step;
        int x, y;
    };
    // The cell the hand taps in each step, and the merge the player then makes there.
    for (const Expect& e : {Expect{1, 1, 1}, Expect{2, 3, 0}, Expect{3, 2, 0}}) {
        SCOPED_TRACE(e.step);
        ASSERT_EQ(tutorial().getCurrentStep(), e.step);
        ASSERT_GT(nextTapStart(), 0);
        const Vec2 expected = cell(e.x, e.y) + Vec2(20, -33);
        EXPECT_TRUE(nearPoint(hand()->getPosition(), expected, 1e-3f));
        EXPECT_TRUE(nearPoint(tutorial().getHandStartingPosition(), expected, 1e-3f));
        EXPECT_TRUE(nearPoint(ripple()->getPosition(), expected + Vec2(-5, 18), 1e-3f));
        EXPECT_TRUE(nearPoint(tutorial().getHandTouchStartingPosition(), expected + Vec2(-5, 18), 1e-3f));
        // The cell (2, 0) plus one pitch left and up, or one pitch right, as the steps say.
        const Vec2 base = cell(2, 0) + Vec2(20, -33);
        const Vec2 shift = e.step == 1 ? Vec2(float(-p), float(p)) : e.step == 2 ? Vec2(float(p), 0) : Vec2();
        EXPECT_TRUE(nearPoint(hand()->getPosition(), base + shift, 1e-3f));
        mergeAt(e.x, e.y);
    }
    EXPECT_EQ(tutorial().getCurrentStep(), 4);
}

TEST_F(TutorialOverlay, TheFirstTapComesOneSecondAfterStepOneAndOnePointTwoAfterTheOthers) {
    open();
    // goToStep(1) ran inside a frame's action pass: its 1.0 s delay counts from the next frame.
    EXPECT_EQ(nextTapStart(), shown + 60);

    mergeAt(1, 1);
    ASSERT_EQ(tutorial().getCurrentStep(), 2);
    const long step2 = h.frame();
    EXPECT_TRUE(tutorial().getStepContainer(1)->isVisible());
    EXPECT_TRUE(tutorial().getStepContainer(2)->isVisible());
    // The hand stopped with the old step and waits for the new panel: 0.2 s of slide (12 frames),
    // then the 1.0 s delay.
    EXPECT_FALSE(hand()->isVisible());
    EXPECT_EQ(nextTapStart(), step2 + 12 + 60);
}

TEST_F(TutorialOverlay, PanelsSlideInFromTheRightInAFifthOfASecond) {
    open();
    const float w = engine::Director::shared().getVisibleSize().width;
    engine::Node* one = tutorial().getStepContainer(1);
    engine::Node* two = tutorial().getStepContainer(2);
    EXPECT_TRUE(one->isVisible());
    EXPECT_FALSE(two->isVisible());
    mergeAt(1, 1);
    ASSERT_EQ(tutorial().getCurrentStep(), 2);
    EXPECT_FLOAT_EQ(two->getPositionX(), w);

    // Halfway: both on the screen, moving together, a screen width apart.
    h.step(6);
    EXPECT_NEAR(one->getPositionX(), -w * 0.5f, w * 0.1f);
    EXPECT_NEAR(two->getPositionX() - one->getPositionX(), w, 1e-3f);
    h.step(6);
    EXPECT_FLOAT_EQ(one->getPositionX(), -w);
    EXPECT_FLOAT_EQ(two->getPositionX(), 0.0f);
    // The panel that left is hidden once it is off the screen.
    EXPECT_FALSE(one->isVisible());
    EXPECT_TRUE(two->isVisible());

    mergeAt(3, 0);
    ASSERT_EQ(tutorial().getCurrentStep(), 3);
    engine::Node* three = tutorial().getStepContainer(3);
    h.wait(0.25);
    EXPECT_FLOAT_EQ(two->getPositionX(), -w);
    EXPECT_FALSE(two->isVisible());
    EXPECT_FLOAT_EQ(three->getPositionX(), 0.0f);
    EXPECT_TRUE(three->isVisible());
    EXPECT_FALSE(one->isVisible());
}

TEST_F(TutorialOverlay, ASecondTutorialSlidesItsPanelsInFromTheRightAgain) {
    open();
    followTheHand();
    ASSERT_EQ(tutorial().getCurrentStep(), 4);
    h.wait(2.0);
    // How to play, once the first tutorial has left its panels where they slid to.
    layer().showTutorial();
    ASSERT_EQ(tutorial().getCurrentStep(), 1);
    h.wait(1.0);
    const float w = engine::Director::shared().getVisibleSize().width;
    const struct { int step, x, y; } merges[] = {{2, 1, 1}, {3, 3, 0}};
    for (const auto& m : merges) {
        SCOPED_TRACE("step " + std::to_string(m.step));
        mergeAt(m.x, m.y);
        ASSERT_EQ(tutorial().getCurrentStep(), m.step);
        engine::Node* incoming = tutorial().getStepContainer(m.step);
        engine::Node* outgoing = tutorial().getStepContainer(m.step - 1);
        EXPECT_FLOAT_EQ(incoming->getPositionX(), w);
        EXPECT_FLOAT_EQ(outgoing->getPositionX(), 0.0f);
        h.step(6);
        EXPECT_NEAR(incoming->getPositionX(), w * 0.5f, w * 0.1f);
        EXPECT_NEAR(outgoing->getPositionX(), -w * 0.5f, w * 0.1f);
        h.step(6);
        EXPECT_FLOAT_EQ(incoming->getPositionX(), 0.0f);
        EXPECT_FLOAT_EQ(outgoing->getPositionX(), -w);
        EXPECT_TRUE(incoming->isVisible());
        EXPECT_FALSE(outgoing->isVisible());
    }
}

TEST_F(TutorialOverlay, AHandStillWaitingWhenTheTutorialEndsNeverShows) {
    open();
    mergeAt(1, 1);
    mergeAt(3, 0);
    ASSERT_EQ(tutorial().getCurrentStep(), 3);
    const long step3 = h.frame();
    // The last merge before the hand's first tap (0.2 s of slide, then 1.0 s).
    mergeAt(2, 0);
    ASSERT_EQ(tutorial().getCurrentStep(), 4);
    ASSERT_LT(h.frame() - step3, 12 + 60) << "the tutorial should end before the hand starts";
    ASSERT_GT(h.frame() - step3, 12) << "the step's slide should be over";
    for (int i = 0; i < 3 * 60; ++i) {
        h.step();
        ASSERT_FALSE(hand()->isVisible()) << "frame " << i;
        ASSERT_FALSE(ripple()->isVisible()) << "frame " << i;
    }
    EXPECT_EQ(tutorial().getHandAnimationRepeats(), 0);
}

TEST_F(TutorialOverlay, TheRippleFadesOutOverThreeTenthsOfASecond) {
    open();
    ASSERT_GT(nextTapStart(), 0);
    ASSERT_GE(h.stepUntil([&] { return ripple()->isVisible(); }, 60), 0);
    const long appeared = h.frame();
    EXPECT_EQ(ripple()->getOpacity(), 255);
    // 12 of its 18 frames: a third of its opacity is left.
    h.step(12);
    EXPECT_NEAR(ripple()->getOpacity(), 255 / 3, 12);
    ASSERT_GE(h.stepUntil([&] { return ripple()->getOpacity() == 0; }, 60), 0);
    EXPECT_NEAR(h.frame() - appeared, 18, 1);
}

TEST_F(TutorialOverlay, OneTapCyclePressesRipplesRestsAndFades) {
    open();
    const long start = nextTapStart();
    ASSERT_GT(start, 0);
    EXPECT_FALSE(ripple()->isVisible());
    EXPECT_EQ(ripple()->getOpacity(), 255);
    EXPECT_EQ(ripple()->getScale(), 1.0f);

    // Press: back to full size and opacity in 0.225 s (14 frames), then the ripple shows.
    h.step(13);
    EXPECT_LT(hand()->getScale(), 1.1f);
    EXPECT_FALSE(ripple()->isVisible());
    h.step();
    EXPECT_EQ(hand()->getScale(), 1.0f);
    EXPECT_EQ(hand()->getOpacity(), 255);
    EXPECT_TRUE(ripple()->isVisible());

    // The hand lifts to 1.1 in 0.15 s while the ripple grows to twice its size and fades in 0.3 s.
    h.step(10);
    EXPECT_FLOAT_EQ(hand()->getScale(), 1.1f);
    EXPECT_GT(ripple()->getScale(), 1.4f);
    EXPECT_LT(ripple()->getOpacity(), 180);
    h.step(8);
    EXPECT_FLOAT_EQ(ripple()->getScale(), 2.0f);
    EXPECT_EQ(ripple()->getOpacity(), 0);

    // It rests 0.3 s at full opacity, then fades out in 0.15 s and starts the next tap.
    h.step(18);
    EXPECT_EQ(hand()->getOpacity(), 255);
    h.step(5);
    EXPECT_LT(hand()->getOpacity(), 100);
    const long next = nextTapStart(10);
    EXPECT_GT(next, 0);
    // 0.975 s of actions, a frame lost at each of the three hand-overs.
    EXPECT_NEAR(double(next - start) / 60.0, 0.975, 3.5 / 60.0);
    EXPECT_EQ(tutorial().getHandAnimationRepeats(), numora::TutorialNode::kHandRepeats - 1);
}

TEST_F(TutorialOverlay, TheEndLeavesTheOverlayShownButEmptyAndTheHandNeverComesBack) {
    open();
    followTheHand();
    ASSERT_EQ(tutorial().getCurrentStep(), 4);
    EXPECT_TRUE(tutorial().isVisible());
    for (int step = 1; step <= 3; ++step) EXPECT_FALSE(tutorial().getStepContainer(step)->isVisible());
    for (int i = 0; i < 5 * 60; ++i) {
        h.step();
        ASSERT_FALSE(hand()->isVisible()) << "frame " << i;
        ASSERT_FALSE(ripple()->isVisible()) << "frame " << i;
    }
    // It takes no touch: the board under it plays on.
    EXPECT_FALSE(tutorial().isTouchEnabled());
}

TEST_F(TutorialOverlay, StoppingTheHandHidesItAtOnceAndEndsTheLoop) {
    open();
    ASSERT_GT(nextTapStart(), 0);
    h.step(20);
    tutorial().stopAnimatingHandSprite();
    EXPECT_FALSE(hand()->isVisible());
    EXPECT_FALSE(ripple()->isVisible());
    EXPECT_EQ(tutorial().getHandAnimationRepeats(), 0);
    h.wait(3.0);
    EXPECT_FALSE(hand()->isVisible());
    // A cycle asked with no repeats does nothing.
    tutorial().animateHandSprite(0);
    h.wait(1.0);
    EXPECT_FALSE(hand()->isVisible());
}

TEST_F(TutorialOverlay, ThePanelsAreDrawnAndTheHandOverTheBoard) {
    open();
    ASSERT_GT(nextTapStart(), 0);
    h.step(14);
    const engine::Image shown = h.picture();
    // The panel's picture and title are there (not the plain background), and the hand's white
    // glove covers the tapped cell's bottom-right quarter.
    const engine::Size visible = engine::Director::shared().getVisibleSize();
    const engine::Color4B background = h.pixelOf(shown, Vec2(4, visible.height * 0.7f));
    int differ = 0;
    for (int i = -100; i <= 100; i += 10)
        differ += !testsupport::near(h.pixelOf(shown, Vec2(visible.width * 0.5f + i, visible.height * 0.8f)),
                                     background, 8);
    EXPECT_GT(differ, 3);

    // After the tutorial the same places show the background.
    followTheHand();
    h.wait(2.0);
    const engine::Image after = h.picture();
    for (int i = -100; i <= 100; i += 10)
        EXPECT_TRUE(testsupport::near(h.pixelOf(after, Vec2(visible.width * 0.5f + i, visible.height * 0.8f)),
                                      h.pixelOf(after, Vec2(4, visible.height * 0.8f)), 8));
}

// The same on a 2:3 screen, where the pitch is 54.4 points.
class TutorialOverlayNormal : public TutorialOverlay {
  protected:
    TutorialOverlayNormal() : TutorialOverlay(400, 600) {}
};

TEST_F(TutorialOverlayNormal, TheHandTapsTheSameCells) {
    open();
    EXPECT_DOUBLE_EQ(numora::GridNode::pitch(), 54.4);
    EXPECT_EQ(followTheHand(), (std::vector<Vec2>{{1, 1}, {3, 0}, {2, 0}}));
}

}  // namespace
