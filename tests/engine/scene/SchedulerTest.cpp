#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"
#include "support/EngineSandbox.h"

using namespace engine;

namespace {

// A node whose per-frame hook writes its letter to a shared log, then runs `then` (once).
class Hook : public Node {
  public:
    static Hook* create(char id, std::string* log) {
        auto* hook = new Hook(id, log);
        hook->autorelease();
        return hook;
    }
    void update(float) override {
        *log_ += id_;
        if (then) std::exchange(then, nullptr)();
    }
    std::function<void()> then;

  private:
    Hook(char id, std::string* log) : id_(id), log_(log) {}
    char id_;
    std::string* log_;
};

class SchedulerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        scene = Scene::create();
        Director::shared().runWithScene(scene);
    }
    Hook* scheduled(char id) {
        Hook* hook = Hook::create(id, &log);
        scene->addChild(hook);
        hook->scheduleUpdate();
        return hook;
    }

    testsupport::EngineSandbox sandbox;
    Scene* scene = nullptr;
    std::string log;
};

}  // namespace

// The list changes while it is being walked: every hook still in it runs exactly once, a hook
// removed before its turn does not run, and a hook added during the pass waits for the next frame.
TEST_F(SchedulerTest, HooksChangingTheListDuringThePass) {
    struct Case {
        const char* name;
        std::function<void(Hook* a, Hook* b, Hook* c, Hook* d)> change;  // run by `a` or `c`
        bool byLast;
        const char* firstFrame;
        const char* secondFrame;
    };
    const Case cases[] = {
        {"first removes itself", [](Hook* a, Hook*, Hook*, Hook*) { a->unscheduleUpdate(); }, false, "abc",
         "bc"},
        {"first removes the second", [](Hook*, Hook* b, Hook*, Hook*) { b->unscheduleUpdate(); }, false, "ac",
         "ac"},
        {"first removes the last", [](Hook*, Hook*, Hook* c, Hook*) { c->unscheduleUpdate(); }, false, "ab",
         "ab"},
        {"last removes the first", [](Hook* a, Hook*, Hook*, Hook*) { a->unscheduleUpdate(); }, true, "abc",
         "bc"},
        {"first schedules a new one", [](Hook*, Hook*, Hook*, Hook* d) { d->scheduleUpdate(); }, false, "abc",
         "abcd"},
        {"first removes itself and comes back",
         [](Hook* a, Hook*, Hook*, Hook*) {
             a->unscheduleUpdate();
             a->scheduleUpdate();
         },
         false, "abc", "bca"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        Hook* a = scheduled('a');
        Hook* b = scheduled('b');
        Hook* last = scheduled('c');
        Hook* d = Hook::create('d', &log);
        scene->addChild(d);
        (c.byLast ? last : a)->then = [&] { c.change(a, b, last, d); };
        log.clear();
        Director::shared().stepFrame();
        EXPECT_EQ(log, c.firstFrame);
        log.clear();
        Director::shared().stepFrame();
        EXPECT_EQ(log, c.secondFrame);
    }
}
