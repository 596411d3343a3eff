// The lifetimes the board and the screens lean on: nodes that remove themselves from inside their
// own per-frame hook or an action's callback, observers that die with their node, and the key
// events a layer receives.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/actions/Actions.h"
#include "engine/base/NotificationCenter.h"
#include "engine/scene/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// Counts live instances so a test can see the node freed at the right moment.
struct Tracked : Node {
    static inline int alive = 0;
    Tracked() { ++alive; }
    ~Tracked() override { --alive; }
};

// Takes itself out of the scene on its second step, while its parent is its last owner.
struct SelfRemover : Tracked {
    int steps = 0;
    void update(float) override {
        if (++steps == 2) removeFromParent();
    }
};

struct KeyLayer : Layer {
    std::vector<KeyCode> released;
    void onKeyReleased(KeyCode key) override { released.push_back(key); }
};

class LifetimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Director::shared().reset();
        scene = Scene::create();
        Director::shared().runWithScene(scene);
        Tracked::alive = 0;
    }
    void TearDown() override {
        Director::shared().reset();
        Director::shared().stepFrame();  // drains what the reset let go
        EXPECT_EQ(Tracked::alive, 0);
    }
    Scene* scene = nullptr;
};

}  // namespace

TEST_F(LifetimeTest, HookThatRemovesItsNodeAsLastOwnerFreesItAfterTheCallAndOthersStillRun) {
    auto* remover = autorelease(new SelfRemover);
    auto* after = autorelease(new SelfRemover);  // scheduled later: must keep running
    scene->addChild(remover);
    scene->addChild(after);
    remover->scheduleUpdate();
    after->scheduleUpdate();
    Director::shared().stepFrame();  // the pool lets go: the scene is the only owner
    ASSERT_EQ(Tracked::alive, 2);
    Director::shared().stepFrame();  // both remove themselves during their own hook
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    Director::shared().stepFrame();  // nothing stale is called
    EXPECT_EQ(Tracked::alive, 0);
}

TEST_F(LifetimeTest, CallbackThatRemovesItsTargetEndsTheSequenceAndFreesTheNode) {
    auto* node = autorelease(new Tracked);
    scene->addChild(node);
    bool laterRan = false;
    node->runAction(Sequence::create({DelayTime::create(1.0f / 60.0f),
                                      CallFunc::create([node] { node->removeFromParent(); }),
                                      CallFunc::create([&laterRan] { laterRan = true; })}));
    Director::shared().stepFrames(3);
    EXPECT_EQ(Tracked::alive, 0);
    // Removing the target stops its actions: the step after the removal never runs.
    EXPECT_FALSE(laterRan);
}

TEST_F(LifetimeTest, DestroyedNodeLeavesNoObserverBehind) {
    auto& center = NotificationCenter::shared();
    std::size_t before = center.observerCount();
    int calls = 0;
    {
        auto* node = autorelease(new Tracked);
        center.addObserver(node, "bannerLoad", [&calls](Ref*) { ++calls; });
        center.postNotification("bannerLoad");
        EXPECT_EQ(calls, 1);
        Director::shared().stepFrame();  // the pool frees the node
    }
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_EQ(center.observerCount(), before);
    center.postNotification("bannerLoad");
    EXPECT_EQ(calls, 1);
}

TEST_F(LifetimeTest, LayerReceivesReleasedKeysOnlyWhileEnabledAndInTheScene) {
    auto* layer = autorelease(new KeyLayer);
    layer->init();
    scene->addChild(layer);
    auto& input = EventDispatcher::shared();
    input.queueKeyReleased(KeyCode::BACK);
    Director::shared().stepFrame();
    EXPECT_TRUE(layer->released.empty());  // keys are off until asked for

    layer->setKeyboardEnabled(true);
    input.queueKeyReleased(KeyCode::BACK);
    input.queueKeyReleased(KeyCode::BACKSPACE);
    EXPECT_TRUE(layer->released.empty());  // delivered at the start of the next frame
    Director::shared().stepFrame();
    EXPECT_EQ(layer->released, (std::vector<KeyCode>{KeyCode::BACK, KeyCode::BACKSPACE}));

    RefPtr<KeyLayer> keep(layer);  // the scene was its only owner
    layer->removeFromParent();
    input.queueKeyReleased(KeyCode::BACK);
    Director::shared().stepFrame();
    EXPECT_EQ(layer->released.size(), 2u);  // out of the running scene: nothing more
    layer->setKeyboardEnabled(false);
}
