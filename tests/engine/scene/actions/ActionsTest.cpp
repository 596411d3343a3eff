/*
 * Runs actions on a node in a live scene, one fixed frame of 1/60 s at a time, and checks on which
 * frame they end and what they have done to the node by then. The tests turn seconds into frames,
 * so 0.5 s is 30 steps. They cover single timed actions, the way sequences and spawns pass time
 * on, stopping and starting from inside callbacks, who owns a running action and its node, and
 * easing. Actions are autoreleased and the pool drains every frame, so one that is needed later
 * has to be made late or held by a RefPtr.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/actions/ActionManager.h"
#include "engine/scene/actions/Actions.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "support/EngineSandbox.h"

using namespace engine;

namespace {

// The sandbox is a member, so it is built before SetUp starts the scene and outlives TearDown. The
// scene owns `node`, which keeps the bare pointer good across frames.
class ActionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        scene = Scene::create();
        Director::shared().runWithScene(scene);
        node = Node::create();
        scene->addChild(node);
    }
    // A sink set by a test captures that test's local vector, which is already gone here, so it
    // has to be dropped before anything logs again.
    void TearDown() override { Log::setSink(nullptr); }

    // Steps until `done` holds; returns the frame number (1-based) it first held on, or -1.
    template <typename F>
    int framesUntil(F done, int limit = 600) {
        // Steps before it asks, so a condition that already holds still gives 1. The default limit
        // is ten seconds of frames, which ends a wait that would never come true.
        for (int frame = 1; frame <= limit; ++frame) {
            Director::shared().stepFrame();
            if (done()) return frame;
        }
        return -1;
    }

    testsupport::EngineSandbox sandbox;
    Scene* scene = nullptr;
    Node* node = nullptr;
};

}  // namespace

TEST_F(ActionsTest, TimedActionsFinishOnTheFrameTheirTimeIsReached) {
    node->setOpacity(0);
    node->runAction(FadeTo::create(0.5f, 255));
    int frame = framesUntil([&] { return node->getOpacity() == 255; });
    EXPECT_EQ(frame, 30);
    // A finished action leaves the running list in the same frame that sets its final value.
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, TimedActionsInterpolate) {
    struct Case {
        const char* name;
        std::function<Action*()> make;  // made when run: the pool drains every frame
        std::function<float()> read;
        float atHalf, atEnd;
    };
    // Half-way values follow from the start set in the loop: 10 to 70 gives 40, 0 moved by -30
    // gives -15, and scale 1 to 3 gives 2.
    const Case cases[] = {
        {"MoveTo", [] { return MoveTo::create(1.0f, Vec2(70, 0)); }, [&] { return node->getPositionX(); },
         40.0f, 70.0f},
        {"MoveBy", [] { return MoveBy::create(1.0f, Vec2(0, -30)); }, [&] { return node->getPositionY(); },
         -15.0f, -30.0f},
        {"ScaleTo", [] { return ScaleTo::create(1.0f, 3.0f); }, [&] { return node->getScaleY(); }, 2.0f,
         3.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one node, so each starts from the same place and scale, whatever the row
        // before left.
        node->setPosition(10, 0);
        node->setScale(1.0f);
        node->runAction(c.make());
        Director::shared().stepFrames(30);
        EXPECT_NEAR(c.read(), c.atHalf, 1e-3);
        Director::shared().stepFrames(30);
        EXPECT_NEAR(c.read(), c.atEnd, 1e-5);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(ActionsTest, SequenceStartsTheNextActionInTheSameFrame) {
    int calledOnFrame = -1;
    node->runAction(Sequence::create({DelayTime::create(0.5f), CallFunc::create([&] {
                                          calledOnFrame =
                                              static_cast<int>(Director::shared().getFrameCount());
                                      })}));
    Director::shared().stepFrames(40);
    // The delay and its callback share frame 30; a callback put off to the next frame would give
    // 31.
    EXPECT_EQ(calledOnFrame, 30);

    // Back-to-back fades: the second starts in the frame the first ends, so 0.5 s + 0.5 s = 60 frames.
    node->setOpacity(0);
    std::vector<int> order;
    node->runAction(
        Sequence::create({FadeTo::create(0.5f, 100), CallFunc::create([&] { order.push_back(1); }),
                          CallFunc::create([&] { order.push_back(2); }), FadeTo::create(0.5f, 200)}));
    int frame = framesUntil([&] { return node->getOpacity() == 200; });
    // The two callbacks between the fades take no time, so they add no frames to the 60.
    EXPECT_EQ(frame, 60);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// An action that ends part-way through a frame hands the rest of that frame to the one after it.
TEST_F(ActionsTest, TimeLeftWhenAnActionEndsMidFrameGoesToTheNext) {
    constexpr double kFrame = 1.0 / 60.0;
    struct Case {
        const char* name;
        std::function<Action*()> first;
        int frames;
        double moveRan;  // seconds the 0.1 s move after `first` has run when `frames` are stepped
    };
    // For the plain delay, 1/60 - 0.01 leaves about 0.0067 s, which moves the node 100 x 0.0067 /
    // 0.1, or 6.7 points. The callback uses no time, so the move gets the whole frame and reaches
    // 16.7.
    const Case cases[] = {
        {"delay", [] { return DelayTime::create(0.01f); }, 1, kFrame - 0.01},
        {"callback", [] { return CallFunc::create(nullptr); }, 1, kFrame},
        {"sequence",
         [] {
             // The inner sequence passes its leftover on twice: once between its own delays and
             // once to the move outside, as a single 0.01 s delay would.
             return Sequence::create({DelayTime::create(0.004f), DelayTime::create(0.006f)});
         },
         1, kFrame - 0.01},
        // A spawn ends with its last part, so it leaves the smallest leftover of those ending now...
        {"spawn",
         [] {
             // The parts leave about 0.0117 s and 0.0067 s of the frame; the move gets the
             // smaller.
             return Spawn::create({DelayTime::create(0.005f), DelayTime::create(0.01f)});
         },
         1, kFrame - 0.01},
        // ...and a part that ended in an earlier frame has no say.
        {"spawn with a part ended a frame before",
         [] {
             // The first part ends in frame one. The second ends in frame two with 2/60 - 0.03,
             // about 0.0033 s, left for the move.
             return Spawn::create({DelayTime::create(0.015f), DelayTime::create(0.03f)});
         },
         2, 2 * kFrame - 0.03},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        node->setPosition(0, 0);
        node->runAction(Sequence::create({c.first(), MoveBy::create(0.1f, Vec2(100, 0))}));
        Director::shared().stepFrames(c.frames);
        EXPECT_NEAR(node->getPositionX(), 100.0 * c.moveRan / 0.1, 1e-3);
        // The move is still under way; left running, it would push the node during the next row as
        // well.
        node->stopAllActions();
    }
}

TEST_F(ActionsTest, SpawnRunsSideBySideAndEndsWithTheLongest) {
    node->setOpacity(255);
    bool ended = false;
    node->runAction(
        Sequence::create({Spawn::create({MoveBy::create(0.25f, Vec2(10, 0)), FadeTo::create(0.5f, 0)}),
                          CallFunc::create([&] { ended = true; })}));
    Director::shared().stepFrames(15);
    // 15 frames are 0.25 s: the move is complete while the fade is half done, and the callback
    // must wait for the fade.
    EXPECT_NEAR(node->getPositionX(), 10.0f, 1e-4);
    EXPECT_GT(node->getOpacity(), 0);
    EXPECT_FALSE(ended);
    Director::shared().stepFrames(15);
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_TRUE(ended);
}

TEST_F(ActionsTest, StoppingActionsFreezesThemAndDropsPendingCallbacks) {
    bool called = false;
    node->setPosition(0, 0);
    node->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    node->runAction(Sequence::create({DelayTime::create(0.2f), CallFunc::create([&] { called = true; })}));
    // After 0.1 s the move is a tenth of the way and the delay half over, so both are stopped in
    // mid-run. The 60 frames that follow would have been enough to finish either.
    Director::shared().stepFrames(6);
    node->stopAllActions();
    float x = node->getPositionX();
    Director::shared().stepFrames(60);
    EXPECT_FLOAT_EQ(node->getPositionX(), x);
    EXPECT_FALSE(called);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// Both callbacks would run in the same frame, as neither takes time. The stop arrives while the
// sequence is being stepped, and must still keep the second from running.
TEST_F(ActionsTest, CallbackMayStopItsOwnSequence) {
    int calls = 0;
    node->runAction(Sequence::create({CallFunc::create([&] {
                                          ++calls;
                                          node->stopAllActions();
                                      }),
                                      CallFunc::create([&] { ++calls; })}));
    Director::shared().stepFrames(2);
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionsTest, ActionStartedByACallbackBeginsOnTheNextFrame) {
    node->setPosition(0, 0);
    int startedOn = -1;
    node->runAction(Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] {
                                          startedOn = static_cast<int>(Director::shared().getFrameCount());
                                          node->runAction(MoveBy::create(0.5f, Vec2(30, 0)));
                                      })}));
    Director::shared().stepFrames(6);
    EXPECT_EQ(startedOn, 6);
    // The new move gets neither this frame nor a share of it, unlike the next action in a
    // sequence, so the node has not moved yet.
    EXPECT_EQ(node->getPositionX(), 0.0f);
    // 30 frames of its own, counted from the frame after the callback.
    EXPECT_EQ(framesUntil([&] { return node->getPositionX() >= 30.0f - 1e-4f; }), 30);
}

TEST_F(ActionsTest, AnActionRunsOnceAndStartingItAgainIsRefused) {
    std::vector<std::string> log;
    Log::setSink([&](const std::string&, const std::string& message) { log.push_back(message); });
    Node* other = Node::create();
    scene->addChild(other);
    node->setPosition(0, 0);
    // The reference keeps the action alive after it finishes and the pool has let go, so that it
    // can be offered again below.
    RefPtr<Action> move(MoveBy::create(0.5f, Vec2(30, 0)));

    // runAction returns the action when it starts and null when it is refused; each refusal also
    // logs one message, which the counts check.
    EXPECT_EQ(node->runAction(move.get()), move.get());
    EXPECT_EQ(node->runAction(move.get()), nullptr);   // running here
    EXPECT_EQ(other->runAction(move.get()), nullptr);  // running elsewhere
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(other->getNumberOfRunningActions(), 0u);
    // Stepped once a frame, not twice: it takes its full half second.
    EXPECT_EQ(framesUntil([&] { return node->getPositionX() >= 30.0f - 1e-4f; }), 30);

    // Having finished does not make the action startable again: it is refused like a running one,
    // and the node stays at 30.
    EXPECT_EQ(node->runAction(move.get()), nullptr);  // finished
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    Director::shared().stepFrames(30);
    EXPECT_NEAR(node->getPositionX(), 30.0f, 1e-4);
}

TEST_F(ActionsTest, ResetFreesNodesOutsideTheSceneThatOnlyTheirActionsHold) {
    std::vector<int> freed;
    struct Probe : Node {
        int id = 0;
        std::vector<int>* freed = nullptr;
        ~Probe() override { freed->push_back(id); }
    };
    // The probes never join the scene. After the pool drains, each lives only because its running
    // action holds its target.
    for (int id = 1; id <= 3; ++id) {
        auto* probe = new Probe;
        probe->autorelease();
        probe->id = id;
        probe->freed = &freed;
        probe->runAction(MoveBy::create(1.0f, Vec2(10, 0)));
    }
    node->runAction(MoveBy::create(1.0f, Vec2(10, 0)));
    Director::shared().stepFrame();  // the pool lets go: the actions are the probes' only owners
    EXPECT_TRUE(freed.empty());
    EXPECT_EQ(ActionManager::shared().getNumberOfRunningActions(), 4u);

    // Reset is called inside the test so that the probes die while `freed` still exists, since
    // their destructors write to it. They go in the order their actions were started.
    Director::shared().reset();
    EXPECT_EQ(ActionManager::shared().getNumberOfRunningActions(), 0u);
    EXPECT_EQ(freed, (std::vector<int>{1, 2, 3}));
}

TEST_F(ActionsTest, EasingCurvesHitTheirEndPointsAndBendTheRightWay) {
    EXPECT_FLOAT_EQ(easeSineIn(0.0f), 0.0f);
    EXPECT_NEAR(easeSineIn(1.0f), 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(easeSineOut(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(easeSineOut(1.0f), 1.0f);
    EXPECT_LT(easeSineIn(0.5f), 0.5f);   // starts slow
    EXPECT_GT(easeSineOut(0.5f), 0.5f);  // starts fast

    node->setOpacity(255);
    node->runAction(Sequence::create(
        {EaseSineIn::create(FadeTo::create(0.5f, 0)), CallFunc::create([&] { node->setVisible(false); })}));
    Director::shared().stepFrames(15);
    EXPECT_GT(node->getOpacity(), 128);  // sine-in: less than half-way after half the time
    Director::shared().stepFrames(15);
    // Easing bends the course of the fade, not its length: it still ends after 30 frames, and the
    // callback hides the node on that same frame.
    EXPECT_EQ(node->getOpacity(), 0);
    EXPECT_FALSE(node->isVisible());
}
