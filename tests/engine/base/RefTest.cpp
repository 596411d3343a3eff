#include <gtest/gtest.h>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Ref.h"

using namespace engine;

namespace {
struct Probe : Ref {
    explicit Probe(bool* freed) : freed_(freed) {}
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
    EXPECT_EQ(p->getReferenceCount(), 1);
    p->release();
    EXPECT_TRUE(freed);
}

TEST(Ref, ObjectAutoreleasedDuringDrainWaitsForTheNextDrain) {
    bool freed = false;
    struct Reviver : Ref {
        Probe* other;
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
        RefPtr<Probe> holder(new Probe(&freed));
        holder->release();  // drop the creation reference; the RefPtr keeps one
        EXPECT_FALSE(freed);
        RefPtr<Probe> copy = holder;
        EXPECT_EQ(copy->getReferenceCount(), 2);
    }
    EXPECT_TRUE(freed);
}
