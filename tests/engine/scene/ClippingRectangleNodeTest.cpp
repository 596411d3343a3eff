/*
 * Visits small node trees and checks that a clipping node turns its local region into a
 * world-space rectangle in the draw list. A quad refers to its rectangle by index into the list's
 * clips, with -1 meaning unclipped. Four cases read quads and clips straight from a DrawList; the
 * last renders a scene and samples pixels on both sides of the region's edges.
 */
#include <gtest/gtest.h>

#include "engine/render/DrawList.h"
#include "engine/render/RenderFixture.h"
#include "engine/scene/ClippingRectangleNode.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"

using namespace engine;
using testsupport::near;
using rendertest::SolidNode;

namespace {

// Uses EXPECT rather than ASSERT, so one failure reports every edge that is off; the tolerance
// absorbs float error from the transforms.
void expectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-4f);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-4f);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-4f);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-4f);
}

class ClippingRectangleNodeTest : public ::testing::Test {
  protected:
    void TearDown() override { Director::shared().reset(); }
};

TEST_F(ClippingRectangleNodeTest, ChildrenCarryTheRegionInWorldCoordinates) {
    Node* root = Node::create();
    root->setPosition(10, 20);
    root->setScale(2.0f);
    auto* clip = ClippingRectangleNode::create(Rect(5, 5, 30, 20));
    clip->setPosition(100, 50);
    root->addChild(clip);
    clip->addChild(SolidNode::create(Size(50, 50), Color3B::white()));
    root->addChild(SolidNode::create(Size(5, 5), Color3B::white()));  // a sibling after the clip

    DrawList list;
    root->visit(list, VisitState{});
    ASSERT_EQ(list.quads.size(), 2u);
    // Index 0 is the first entry of clips, read just below. The parent's scale applies to the size
    // as well: 30 x 20 becomes 60 x 40.
    ASSERT_EQ(list.quads[0].clip, 0);
    // Region origin (5, 5) in the clip node: root (10, 20) + 2 x ((100, 50) + (5, 5)).
    expectRect(list.clips[0], Rect(220, 130, 60, 40));
    EXPECT_EQ(list.quads[1].clip, -1) << "the clip ends with the clipping node";
}

TEST_F(ClippingRectangleNodeTest, DisabledOrHiddenPushesNoClip) {
    auto* clip = ClippingRectangleNode::create(Rect(0, 0, 10, 10));
    clip->addChild(SolidNode::create(Size(50, 50), Color3B::white()));
    clip->setClippingEnabled(false);
    DrawList list;
    clip->visit(list, VisitState{});
    ASSERT_EQ(list.quads.size(), 1u);
    EXPECT_EQ(list.quads[0].clip, -1);
    EXPECT_TRUE(list.clips.empty());

    clip->setClippingEnabled(true);
    clip->setVisible(false);
    // Without this the quad left by the first visit would fail the empty checks.
    list.clear();
    clip->visit(list, VisitState{});
    EXPECT_TRUE(list.quads.empty());
    EXPECT_TRUE(list.clips.empty());
}

TEST_F(ClippingRectangleNodeTest, NestedRegionsIntersectAndRotationClipsToTheBounds) {
    auto* outer = ClippingRectangleNode::create(Rect(0, 0, 100, 100));
    auto* inner = ClippingRectangleNode::create(Rect(-10, -10, 40, 20));
    inner->setPosition(80, 90);
    outer->addChild(inner);
    inner->addChild(SolidNode::create(Size(5, 5), Color3B::white()));
    DrawList list;
    outer->visit(list, VisitState{});
    ASSERT_EQ(list.quads.size(), 1u);
    // In the outer node's space the inner region spans x 70..110 and y 80..100; the outer edge at
    // x = 100 cuts the width from 40 to 30.
    expectRect(list.clips[list.quads[0].clip], Rect(70, 80, 30, 20));

    // A quarter turn: the 40 x 20 region becomes a 20 x 40 box about the node's origin.
    inner->setRotation(90);
    list.clear();
    // Visiting the inner node alone makes its clip entry 0. Positive angles turn clockwise, so
    // local x -10..30 becomes y 100 down to 60.
    inner->visit(list, VisitState{});
    expectRect(list.clips[0], Rect(70, 60, 20, 40));
}

TEST_F(ClippingRectangleNodeTest, NegativeRegionClipsEverything) {
    auto* clip = ClippingRectangleNode::create(Rect(10, 10, -5, 20));
    clip->addChild(SolidNode::create(Size(5, 5), Color3B::white()));
    DrawList list;
    clip->visit(list, VisitState{});
    // The child still emits its quad; it is the empty clip, not a missing quad, that hides it.
    ASSERT_EQ(list.quads.size(), 1u);
    EXPECT_TRUE(list.clips[0].empty());
}

class ClippingRenderTest : public rendertest::RenderTest {};

TEST_F(ClippingRenderTest, ClippedChildDrawsNothingOutsideTheRegion) {
    addBackground(Color3B(0, 0, 0));
    writeWhiteDot();
    auto* clip = ClippingRectangleNode::create(Rect(20, 30, 100, 60));
    clip->setPosition(50, 100);
    Sprite* big = Sprite::create("whiteDot.png", Rect(0, 0, 300, 300));
    big->setColor(Color3B(0, 255, 0));
    big->setPosition(100, 100);
    clip->addChild(big);
    scene->addChild(clip);
    render();

    // The region on screen: x 70..170, y 130..190.
    const Color4B green(0, 255, 0, 255), black(0, 0, 0, 255);
    EXPECT_PRED3(near, pixelAt(120, 160), green, 0);
    EXPECT_PRED3(near, pixelAt(71, 131), green, 0);
    EXPECT_PRED3(near, pixelAt(169, 189), green, 0);
    // These points lie two units beyond each edge, plus one far to the left that the sprite would
    // cover if it were not clipped.
    for (Vec2 outside : {Vec2(68, 160), Vec2(172, 160), Vec2(120, 128), Vec2(120, 192), Vec2(10, 160)}) {
        EXPECT_PRED3(near, pixelAt(outside.x, outside.y), black, 0) << outside.x << ", " << outside.y;
    }

    // With clipping off the child covers its whole 300-point square (x 0..300, y 50..350).
    clip->setClippingEnabled(false);
    render();
    EXPECT_PRED3(near, pixelAt(68, 160), green, 0);
    EXPECT_PRED3(near, pixelAt(10, 160), green, 0);
    // Below the sprite's bottom edge at y = 50, so the green seen above comes from the sprite and
    // not from a filled screen.
    EXPECT_PRED3(near, pixelAt(10, 40), black, 0);
}

}  // namespace
