/*
 * Steps the shared Director frame by frame and checks its visible size, the order of work within a
 * frame, when autoreleased objects die, how a stopped loop behaves and how a capture ends without
 * a target. The two ordering cases let callbacks append to one string log, so a single vector
 * comparison proves the whole sequence. Their render targets are locals, so each is detached with
 * setRenderTarget(nullptr) before it goes out of scope.
 */
#include <gtest/gtest.h>

#include "engine/scene/actions/Actions.h"
#include "engine/scene/input/EventDispatcher.h"
#include "engine/render/DrawList.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/View.h"
#include "support/EngineSandbox.h"

using namespace engine;

namespace {

class DirectorTest : public ::testing::Test {
  protected:
    // Declared before the reference below because members initialise in declaration order: the
    // sandbox exists before the fixture asks for the Director.
    testsupport::EngineSandbox sandbox;
    Director& director = Director::shared();
};

// Records when it draws and when its captures finish.
class FakeTarget : public RenderTarget {
  public:
    // Not owned. It must point at a live vector before the first frame, because the draw and
    // capture hooks write through it unchecked.
    std::vector<std::string>* log;
    bool wantsFrame() const override { return true; }
    void drawFrame(const DrawList&) override { log->push_back("draw"); }
    void requestCapture(const std::string&, CaptureCallback) override {}
    void finishPendingCaptures() override { log->push_back("captures"); }
    float pixelsPerPoint() const override { return 1.0f; }
};

}  // namespace

TEST_F(DirectorTest, VisibleSizeFollowsTheWindowShapeWithFixedWidth) {
    struct Case {
        float windowW, windowH;
        float visibleH;
        bool narrow;
    };
    // The width stays 320 and the height is 320 x windowH / windowW, but not less than 480. For
    // 1080 x 1920 that gives 568.89; 768 x 1024 would give 426.67 and is raised to 480.
    const Case cases[] = {
        {640, 960, 480.0f, false},        // 2:3: exactly the design size, not narrow
        {1080, 1920, 568.888916f, true},  // 9:16
        {768, 1024, 480.0f, false},       // 3:4, wider than the design: its height, in a column
        {800, 600, 480.0f, false},        // landscape: the same
        {320, 480, 480.0f, false},       {640, 1136, 568.0f, true},
    };
    director.setDesignResolutionSize(320, 480, ResolutionPolicy::FIXED_WIDTH);
    for (const auto& c : cases) {
        director.setView(View::create("My Game", Size(c.windowW, c.windowH)));
        Size visible = director.getVisibleSize();
        EXPECT_FLOAT_EQ(visible.width, 320.0f);
        EXPECT_FLOAT_EQ(visible.height, c.visibleH) << c.windowW << "x" << c.windowH;
        // The game's narrow-screen rule: width / height below 2/3, in double precision.
        bool narrow =
            static_cast<double>(visible.width) / static_cast<double>(visible.height) < 0.6666666666666666;
        // At 320 x 480 the quotient is the same double as the literal, so the strict comparison is
        // false. A height even slightly above 480 would flip the result to narrow.
        EXPECT_EQ(narrow, c.narrow) << c.windowW << "x" << c.windowH;
    }
    EXPECT_EQ(director.getVisibleOrigin(), Vec2(0, 0));
}

TEST_F(DirectorTest, OneFrameRunsItsStagesInOrder) {
    std::vector<std::string> log;
    FakeTarget target;
    target.log = &log;
    director.setRenderTarget(&target);
    // The observer logs a stage's name before that stage's work is logged, so each name comes
    // ahead of the entries its callbacks add.
    director.setFrameStageObserverForTesting([&](const char* stage) { log.emplace_back(stage); });

    struct Hook : Node {
        std::vector<std::string>* log;
        void update(float) override { log->push_back("hook"); }
    };
    Scene* scene = Scene::create();
    director.runWithScene(scene);
    auto* hook = new Hook;
    hook->log = &log;
    hook->autorelease();
    scene->addChild(hook);
    hook->scheduleUpdate();
    hook->setContentSize(Size(100, 100));

    auto* listener = TouchListener::create();
    listener->onTouchBegan = [&](Touch*) {
        log.push_back("touch");
        return true;
    };
    EventDispatcher::shared().addEventListenerWithSceneGraphPriority(listener, hook);
    hook->runAction(CallFunc::create([&] { log.push_back("action"); }));
    // Only queued here; the listener hears of it during the frame's input stage, which is why
    // "touch" follows "input" in the log.
    EventDispatcher::shared().queueTouch(TouchPhase::BEGAN, 1, Vec2(5, 5));

    director.stepFrame();
    director.setRenderTarget(nullptr);
    // "draw" appears twice because the observer names the stage and the fake target then logs its
    // own drawFrame call.
    EXPECT_EQ(log, (std::vector<std::string>{"input", "touch", "actions", "action", "update", "hook", "draw",
                                             "draw", "capture", "captures", "drain"}));
}

TEST_F(DirectorTest, WhatAFrameAutoreleasesLivesUntilTheFrameIsDrawnAndCaptured) {
    std::vector<std::string> log;
    // Says when the pool lets go of it.
    struct Probe : Ref {
        std::string name;
        std::vector<std::string>* log = nullptr;
        ~Probe() override { log->push_back(name + " freed"); }
    };
    // The pool holds the only reference to a probe, so its destructor runs, and logs, exactly when
    // the pool lets go.
    auto probe = [&log](const char* name) {
        auto* p = new Probe;
        p->name = name;
        p->log = &log;
        p->autorelease();
    };
    struct Target : FakeTarget {
        std::function<void()> onCaptures;
        // Keeps the base class's log entry, then makes a probe at the latest point in the frame,
        // after the captures are logged.
        void finishPendingCaptures() override {
            FakeTarget::finishPendingCaptures();
            onCaptures();
        }
    };
    struct Hook : Node {
        std::function<void()> onUpdate;
        void update(float) override { onUpdate(); }
    };

    Target target;
    target.log = &log;
    target.onCaptures = [&] { probe("capture"); };
    director.setRenderTarget(&target);
    Scene* scene = Scene::create();
    director.runWithScene(scene);
    auto* hook = new Hook;
    hook->autorelease();
    hook->onUpdate = [&] { probe("hook"); };
    scene->addChild(hook);
    hook->scheduleUpdate();
    auto* listener = TouchListener::create();
    listener->onTouchBegan = [&](Touch*) {
        probe("input");
        // Declining the touch does not matter here: the probe has already been made.
        return false;
    };
    EventDispatcher::shared().addEventListenerWithSceneGraphPriority(listener, hook);
    hook->runAction(CallFunc::create([&] { probe("action"); }));
    EventDispatcher::shared().queueTouch(TouchPhase::BEGAN, 1, Vec2(5, 5));

    director.stepFrame();
    director.setRenderTarget(nullptr);
    // No "freed" entry may come before "captures", since drawing may still use objects made
    // earlier in the frame. The probes then go in the order they were created.
    EXPECT_EQ(log, (std::vector<std::string>{"draw", "captures", "input freed", "action freed", "hook freed",
                                             "capture freed"}));
}

TEST_F(DirectorTest, StoppedLoopRunsNothing) {
    Scene* scene = Scene::create();
    director.runWithScene(scene);
    Node* node = Node::create();
    scene->addChild(node);
    node->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
    director.stepFrame();
    director.stopAnimation();  // background
    director.stepFrames(10);
    // 60 points in one second is one point for a 1/60 s frame. The ten stopped frames add nothing;
    // had they run, x would be 11.
    EXPECT_NEAR(node->getPositionX(), 1.0f, 1e-4);
    director.startAnimation();  // foreground
    director.stepFrame();
    // Two, not twelve: the action resumes where it stopped and does not catch up on the stopped
    // frames.
    EXPECT_NEAR(node->getPositionX(), 2.0f, 1e-4);
}

TEST_F(DirectorTest, CaptureWithoutATargetReportsFailure) {
    // Both flags start at the opposite of what is expected, so the checks pass only if the
    // callback ran and reported failure.
    bool called = false, ok = true;
    director.captureScreen("/tmp/x.png", [&](bool succeeded, const std::string& path) {
        called = true;
        ok = succeeded;
        EXPECT_EQ(path, "/tmp/x.png");
    });
    director.stepFrame();
    EXPECT_TRUE(called);
    EXPECT_FALSE(ok);
}
