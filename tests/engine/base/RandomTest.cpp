/*
 * Checks the shared random generator: its seeding, its 31-bit draws, its scripted values and its
 * draw counter. The tests use one instance from Random::shared(), so state carries over between
 * them; they seed before comparing values, and compare the counter with an earlier reading.
 */
#include <gtest/gtest.h>

#include "engine/base/Random.h"

using namespace engine;

TEST(Random, SameSeedGivesSameSequence) {
    auto& r = Random::shared();
    r.seed(1234);
    std::vector<uint32_t> first;
    for (int i = 0; i < 8; ++i) first.push_back(r.arc4random());
    r.seed(1234);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r.arc4random(), first[i]);
    r.seed(1235);
    EXPECT_NE(r.arc4random(), first[0]);
}

TEST(Random, Lrand48StaysInItsRange) {
    auto& r = Random::shared();
    r.seed(7);
    long seenHigh = 0;
    for (int i = 0; i < 10000; ++i) {
        long v = r.lrand48();
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 1L << 31);
        seenHigh = std::max(seenHigh, v);
    }
    EXPECT_GT(seenHigh, 1L << 30);  // the top bit of the 31 is used
}

TEST(Random, ScriptedDrawsComeFirstInOrder) {
    auto& r = Random::shared();
    r.seed(1);
    r.script({5, 0xFFFFFFFFu});
    EXPECT_EQ(r.arc4random(), 5u);
    // The scripted 0xFFFFFFFF goes through the same narrowing to 31 bits as a generated value, so
    // it comes back as 0x7FFFFFFF.
    EXPECT_EQ(r.lrand48(), 0x7FFFFFFFL);
    EXPECT_EQ(r.scriptedLeft(), 0u);
    r.seed(1);
    uint32_t unscripted = r.arc4random();
    r.seed(1);
    r.script({9});
    r.arc4random();
    EXPECT_EQ(r.arc4random(), unscripted);  // the script does not advance the generator
}

TEST(Random, DrawsCountEveryValueTakenScriptedOrNotAndNoSeeding) {
    auto& r = Random::shared();
    const uint64_t before = r.draws();
    r.seed(3);
    r.seedFromOS();
    EXPECT_EQ(r.draws(), before);
    r.script({1});
    r.arc4random();
    r.arc4random();
    r.lrand48();
    // One scripted and two generated values make three; the two seedings add nothing.
    EXPECT_EQ(r.draws(), before + 3);
}
