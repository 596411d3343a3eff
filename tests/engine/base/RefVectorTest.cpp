#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/RefVector.h"

using namespace engine;

namespace {

// A list member that logs its steps and, when told to, takes itself (or another) out of the list
// during its step, as a confetti piece or a tile does.
struct Piece : Ref {
    Piece(std::string name, std::vector<std::string>* log, std::vector<std::string>* freed)
        : name(std::move(name)), log(log), freed(freed) {}
    ~Piece() override { freed->push_back(name); }
    void step(RefVector<Piece>& list) {
        log->push_back(name);
        for (Piece* victim : removes) list.eraseObject(victim);
        for (Piece* late : adds) list.pushBack(late);
    }
    std::string name;
    std::vector<std::string>* log;
    std::vector<std::string>* freed;
    std::vector<Piece*> removes;
    std::vector<Piece*> adds;
};

class RefVectorTest : public ::testing::Test {
  protected:
    // A piece owned by the list only (its creation reference is dropped).
    Piece* add(const std::string& name) {
        auto piece = RefPtr<Piece>::make(name, &log, &freed);
        list.pushBack(piece.get());
        return piece.get();
    }
    void pass() {
        list.forEach([this](Piece* p) { p->step(list); });
    }
    std::vector<std::string> log, freed;
    RefVector<Piece> list;
};

}  // namespace

TEST_F(RefVectorTest, AdjacentMembersLeavingDuringThePassAreEachSteppedOnceAndFreedOnce) {
    Piece* a = add("a");
    Piece* b = add("b");
    Piece* c = add("c");
    add("d");
    a->removes = {a};
    b->removes = {b};
    c->removes = {c};
    pass();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "d"}));
    // Freed only when the pass let go of them, not under their own step.
    EXPECT_EQ(freed, (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.at(0)->name, "d");
    log.clear();
    pass();
    EXPECT_EQ(log, (std::vector<std::string>{"d"}));
}

TEST_F(RefVectorTest, ThePassSeesTheListAsItWasWhenItBegan) {
    Piece* a = add("a");
    Piece* b = add("b");
    auto late = RefPtr<Piece>::make("late", &log, &freed);
    a->removes = {b};        // b was present when the pass began: it still gets its step
    a->adds = {late.get()};  // added during the pass: waits for the next one
    pass();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(freed, (std::vector<std::string>{"b"}));
    a->adds.clear();
    log.clear();
    pass();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "late"}));
}

TEST_F(RefVectorTest, RetainsMembersAndReleasesThemOnEraseAndClear) {
    Piece* a = add("a");
    add("b");
    EXPECT_EQ(a->getReferenceCount(), 1);
    EXPECT_TRUE(list.contains(a));
    EXPECT_TRUE(list.eraseObject(a));
    EXPECT_FALSE(list.eraseObject(a));  // already gone, and freed
    EXPECT_EQ(freed, (std::vector<std::string>{"a"}));
    RefVector<Piece> copy = list;
    EXPECT_EQ(copy.at(0)->getReferenceCount(), 2);
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(freed.size(), 1u);  // the copy still holds b
    copy.clear();
    EXPECT_EQ(freed, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(AutoreleasePool::shared().size(), 0u);
}
