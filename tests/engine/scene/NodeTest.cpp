/*
 * Checks a node tree's drawing order, visibility, opacity, transforms and lifetime. The drawing
 * tests visit a small tree into a DrawList and read the quads' colours back, so they need neither
 * a scene nor a renderer. The lifetime tests run a scene in the shared Director and step frames,
 * because the end of a frame is when the autorelease pool lets go. Nodes come autoreleased, so a
 * bare pointer is good only until the pool drains, unless a parent or a RefPtr holds the node.
 */
#include <gtest/gtest.h>

#include "engine/base/AutoreleasePool.h"
#include "engine/render/DrawList.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// Draws one untextured quad tagged with its name's first letter in the red channel, so a test can
// read the drawing order straight from the draw list.
class Marker : public Node {
  public:
    static Marker* create(char id) {
        auto* m = new Marker(id);
        m->setContentSize(Size(10, 10));
        m->autorelease();
        return m;
    }
    // The displayed opacity goes into alpha, which the cascade test reads. One corner is enough,
    // as only colours are looked at.
    void draw(DrawList& list, const AffineTransform& t, uint8_t opacity, const Color3B&) override {
        DrawQuad& q = list.addQuad();
        q.corners[0] = t.apply({0, 0});
        for (auto& c : q.colors) c = Color4B(static_cast<uint8_t>(id_), 0, 0, opacity);
    }

  private:
    explicit Marker(char id) : id_(id) {}
    char id_;
};

std::string drawOrder(Node* root) {
    DrawList list;
    root->visit(list, VisitState{});
    std::string order;
    for (const auto& q : list.quads) order += static_cast<char>(q.colors[0].r);
    return order;
}

class NodeTest : public ::testing::Test {
  protected:
    void TearDown() override { Director::shared().reset(); }
};

}  // namespace

// b and e at -1 come before the parent in the order they were added, then P, then a and c at 0,
// then d at 2.
TEST_F(NodeTest, ZOrderDrawsNegativeBelowParentAndKeepsTiesInAdditionOrder) {
    Marker* parent = Marker::create('P');
    parent->addChild(Marker::create('a'), 0);
    parent->addChild(Marker::create('b'), -1);
    parent->addChild(Marker::create('c'), 0);
    parent->addChild(Marker::create('d'), 2);
    parent->addChild(Marker::create('e'), -1);
    EXPECT_EQ(drawOrder(parent), "bePacd");

    // Changing a z-order re-sorts; equal z keeps the order of addition, not of the change.
    parent->getChildren()[3]->setLocalZOrder(0);  // d
    // The indices count in order of addition even after a draw: in a list sorted by z, [0] would
    // be b.
    parent->getChildren()[0]->setLocalZOrder(1);  // a
    EXPECT_EQ(drawOrder(parent), "bePcda");
}

TEST_F(NodeTest, HiddenNodesAndTheirChildrenDrawNothing) {
    Marker* parent = Marker::create('P');
    Marker* hidden = Marker::create('h');
    hidden->addChild(Marker::create('x'));
    parent->addChild(hidden);
    parent->addChild(Marker::create('v'));
    hidden->setVisible(false);
    EXPECT_EQ(drawOrder(parent), "Pv");
    // x was never hidden itself; the answer comes from its parent.
    EXPECT_FALSE(hidden->getChildren()[0]->isVisibleInTree());
}

TEST_F(NodeTest, OpacityCascadesOnlyFromParentsThatCascade) {
    struct Case {
        bool rootCascades, midCascades;
        int expectedLeaf;
    };
    // root 128, mid 128, leaf 255
    const Case cases[] = {{false, false, 255}, {true, false, 255}, {false, true, 128}, {true, true, 64}};
    for (const auto& c : cases) {
        Marker* root = Marker::create('r');
        Marker* mid = Marker::create('m');
        Marker* leaf = Marker::create('l');
        root->addChild(mid);
        mid->addChild(leaf);
        root->setOpacity(128);
        mid->setOpacity(128);
        root->setCascadeOpacityEnabled(c.rootCascades);
        mid->setCascadeOpacityEnabled(c.midCascades);
        EXPECT_EQ(leaf->getDisplayedOpacity(), c.expectedLeaf);
        DrawList list;
        root->visit(list, VisitState{});
        // All z-orders are equal, so parents draw before children and the leaf's quad is the
        // third.
        EXPECT_EQ(list.quads[2].colors[0].a, c.expectedLeaf) << c.rootCascades << c.midCascades;
        // No frame is stepped here, so each round's tree is let go by hand; its pointers are dead
        // afterwards.
        AutoreleasePool::shared().drain();
    }
}

TEST_F(NodeTest, TransformsRoundTripBetweenNodeAndWorld) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setPosition(100, 50);
    parent->setScale(2.0f);
    child->setContentSize(Size(20, 10));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    child->setPosition(10, 10);
    child->setRotation(90.0f);  // clockwise

    // The anchor (content centre) sits at the child's position.
    EXPECT_TRUE(child->convertToWorldSpace(Vec2(10, 5)).equalsApprox(Vec2(120, 70)));
    // Clockwise: the content's +x axis points down in world space.
    Vec2 rightEdge = child->convertToWorldSpace(Vec2(20, 5));
    // The point lies 10 right of the centre, which the turn makes 10 down: (10, 0) in the parent,
    // then 100 + 2 x 10 and 50 + 2 x 0.
    EXPECT_TRUE(rightEdge.equalsApprox(Vec2(120, 50))) << rightEdge.x << "," << rightEdge.y;
    Vec2 back = child->convertToNodeSpace(rightEdge);
    EXPECT_TRUE(back.equalsApprox(Vec2(20, 5)));
    // The box is in the parent's space: the turn swaps 20 x 10 to 10 x 20, and the parent's scale
    // of 2 does not count.
    Rect box = child->getBoundingBox();
    EXPECT_NEAR(box.size.width, 10, 1e-4);
    EXPECT_NEAR(box.size.height, 20, 1e-4);
}

TEST_F(NodeTest, AutoreleasedNodeIsFreedAtFrameEndUnlessAParentHoldsIt) {
    std::size_t before = Ref::liveCount();
    Scene* scene = Scene::create();
    Director::shared().runWithScene(scene);
    Node::create();                   // only the pool holds it
    scene->addChild(Node::create());  // the scene holds it
    // The scene and both nodes. The step then frees the loose node, and removing the children
    // frees the other at once, without another frame.
    EXPECT_EQ(Ref::liveCount(), before + 3);
    Director::shared().stepFrame();
    EXPECT_EQ(Ref::liveCount(), before + 2);
    scene->removeAllChildren();
    EXPECT_EQ(Ref::liveCount(), before + 1);
}

TEST_F(NodeTest, RemovingAChildStopsItsActionsAndHookButKeepsItUsable) {
    struct Counter : Node {
        int updates = 0;
        void update(float) override { ++updates; }
    };
    Scene* scene = Scene::create();
    Director::shared().runWithScene(scene);
    auto* counter = new Counter;
    counter->autorelease();
    // After the first step the scene would be the only owner, so without this reference removal
    // would free the counter before its fields are read.
    RefPtr<Counter> keep(counter);
    scene->addChild(counter);
    counter->scheduleUpdate();
    Director::shared().stepFrame();
    EXPECT_EQ(counter->updates, 1);
    counter->removeFromParent();
    Director::shared().stepFrame();
    EXPECT_EQ(counter->updates, 1);
    EXPECT_FALSE(counter->isUpdateScheduled());
    EXPECT_EQ(counter->getParent(), nullptr);
}
