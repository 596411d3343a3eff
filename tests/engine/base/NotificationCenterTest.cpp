/*
 * Registers observers on the shared center, keyed by the address of a local owner, then posts by
 * name and checks who is called. The center outlives each test, so owners are removed before their
 * locals go out of scope.
 */
#include <gtest/gtest.h>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/BoxedFloat.h"
#include "engine/base/NotificationCenter.h"

using namespace engine;

TEST(NotificationCenter, DeliversNameAndBoxedFloatToObserversInOrder) {
    auto& center = NotificationCenter::shared();
    int owner1 = 0, owner2 = 0;
    std::vector<std::string> calls;
    center.addObserver(&owner1, "bannerLoad", [&](Ref* o) {
        calls.push_back("1:" + std::to_string(static_cast<BoxedFloat*>(o)->getValue()));
    });
    center.addObserver(&owner2, "bannerLoad", [&](Ref*) { calls.push_back("2"); });
    center.addObserver(&owner2, "other", [&](Ref*) { calls.push_back("other"); });
    center.postNotification("bannerLoad", BoxedFloat::create(50.0f));
    // std::to_string writes six decimals, hence 50.000000. The observer of "other" adds nothing,
    // as names must match.
    EXPECT_EQ(calls, (std::vector<std::string>{"1:50.000000", "2"}));
    center.removeAllObservers(&owner1);
    center.removeAllObservers(&owner2);
    EXPECT_EQ(center.observerCount(), 0u);
    AutoreleasePool::shared().drain();
}

TEST(NotificationCenter, ObserverRemovedDuringPostIsNotCalled) {
    auto& center = NotificationCenter::shared();
    int a = 0, b = 0;
    bool bCalled = false;
    // This observer was added first and so runs first, removing b while the post is still under
    // way. A post that walked a plain copy of the observer list would still call b.
    center.addObserver(&a, "n", [&](Ref*) { center.removeAllObservers(&b); });
    center.addObserver(&b, "n", [&](Ref*) { bCalled = true; });
    center.postNotification("n");
    EXPECT_FALSE(bCalled);
    center.removeAllObservers(&a);
}
