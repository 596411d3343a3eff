/*
 * Checks when reference-counted objects die, by letting their destructors set a bool that the test
 * still owns afterwards. An object starts with one reference, which either a pool drain, a release
 * or a RefPtr gives up. The autorelease pool is shared between tests, so they drain what they put
 * in it.
 */
#include <gtest/gtest.h>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Ref.h"

using namespace engine;

namespace {
struct Probe : Ref {
    explicit Probe(bool* freed) : freed_(freed) {}
    // Writes through the pointer, so the bool must outlive the probe.
    ~Probe() override { *freed_ = true; }
    bool* freed_;
};
}  // namespace

TEST(Ref, AutoreleasedObjectIsFreedWhenPoolDrains) {
    bool freed = false;
    auto* p = new Probe(&freed);
    p->autorelease();
    EXPECT_FALSE(freed);
    AutoreleasePool::shared().drain();
    EXPECT_TRUE(freed);
}

TEST(Ref, RetainedObjectOutlivesTheDrain) {
    bool freed = false;
    auto* p = new Probe(&freed);
    p->autorelease();
    p->retain();  // e.g. a parent took it
    AutoreleasePool::shared().drain();
    EXPECT_FALSE(freed);
    // One from creation plus one from retain, less the one the drain released.
    EXPECT_EQ(p->getReferenceCount(), 1);
    p->release();
    EXPECT_TRUE(freed);
}

TEST(Ref, ObjectAutoreleasedDuringDrainWaitsForTheNextDrain) {
    bool freed = false;
    struct Reviver : Ref {
        Probe* other;
        // Runs while the pool is draining, so the probe joins the pool in mid-drain: the first
        // drain frees the reviver, the second the probe.
        ~Reviver() override { other->autorelease(); }
    };
    auto* probe = new Probe(&freed);
    auto* reviver = new Reviver;
    reviver->other = probe;
    reviver->autorelease();
    AutoreleasePool::shared().drain();
    EXPECT_FALSE(freed);
    AutoreleasePool::shared().drain();
    EXPECT_TRUE(freed);
}

TEST(Ref, RefPtrKeepsAndDropsItsReference) {
    bool freed = false;
    {
        auto holder = RefPtr<Probe>::make(&freed);  // owns the creation reference
        EXPECT_EQ(holder->getReferenceCount(), 1);
        RefPtr<Probe> copy = holder;
        EXPECT_EQ(copy->getReferenceCount(), 2);
    }
    EXPECT_TRUE(freed);
    // RefPtr::make hands its reference straight to the holder, so nothing is left for a drain to
    // release.
    EXPECT_TRUE(AutoreleasePool::shared().size() == 0);
}

namespace {
// A creatable object whose init can be told to fail.
class Widgetish : public Ref {
  public:
    friend class engine::Factory;
    bool init(bool succeed, bool* freed) {
        freed_ = freed;
        return succeed;
    }
    ~Widgetish() override {
        // The pointer stays null until init has run.
        if (freed_) *freed_ = true;
    }

  protected:
    Widgetish() = default;

  private:
    bool* freed_ = nullptr;
};
}  // namespace

TEST(Ref, CreateWithAutoreleasesOnSuccessAndDestroysOnFailure) {
    bool freed = false;
    Widgetish* made = createWith<Widgetish>(&Widgetish::init, true, &freed);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(AutoreleasePool::shared().contains(made));
    AutoreleasePool::shared().drain();
    EXPECT_TRUE(freed);

    bool failedFreed = false;
    std::size_t before = Ref::liveCount();
    EXPECT_EQ(createWith<Widgetish>(&Widgetish::init, false, &failedFreed), nullptr);
    EXPECT_TRUE(failedFreed);
    // A failed init destroys the object at once: the live count is back without a drain, and the
    // pool stays empty.
    EXPECT_EQ(Ref::liveCount(), before);
    EXPECT_EQ(AutoreleasePool::shared().size(), 0u);
}
