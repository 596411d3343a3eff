/*
 * Checks that the best score and the highest number only grow, and that they count only while the
 * hash stored beside them matches. The model writes to the same shared settings store that the
 * tests read and edit, so a test can look at a stored pair, or alter one half of it and ask the
 * model again. A value that fails its hash reads as 0.
 */
#include "GridModelFixture.h"
#include "engine/storage/SettingsStore.h"

using namespace modeltest;
using numora::GridModel;

namespace {
engine::SettingsStore& store() { return engine::SettingsStore::shared(); }
}  // namespace

TEST_F(GridModelTest, FirstRunHasNoRecords) {
    EXPECT_EQ(model.getBestScore(), 0);
    EXPECT_EQ(model.getHighestNumberEverReached(), 0);
    // Zero is not above a missing record, which itself reads as 0, so nothing is written.
    model.setBestScore(0);
    model.setHighestNumberEverReached(0);
    EXPECT_FALSE(store().hasKey("qv_bestScore"));
    EXPECT_FALSE(store().hasKey("qv_highestNumber"));
}

TEST_F(GridModelTest, BestScoreOnlyGrowsAndIsStoredWithItsHash) {
    model.setBestScore(120);
    EXPECT_EQ(model.getBestScore(), 120);
    model.setBestScore(100);
    EXPECT_EQ(model.getBestScore(), 120);
    model.setBestScore(121);
    EXPECT_EQ(model.getBestScore(), 121);
    EXPECT_EQ(store().getIntegerForKey("qv_bestScore", 0), 121);
    // The hashed text is the value in decimal followed by the salt of this record, so a new value
    // needs a new hash.
    EXPECT_EQ(store().getStringForKey("qv_bestScoreHash", ""),
              GridModel::getHashForIntWithKey(121, NUMORA_SALT_BEST_SCORE));

    // Flushed: it survives a reload of the store from disk.
    store().reload();
    EXPECT_EQ(model.getBestScore(), 121);
}

TEST_F(GridModelTest, HighestNumberOnlyGrowsAndIsStoredWithItsHash) {
    model.setHighestNumberEverReached(3);
    model.setHighestNumberEverReached(2);
    EXPECT_EQ(model.getHighestNumberEverReached(), 3);
    store().reload();
    EXPECT_EQ(model.getHighestNumberEverReached(), 3);
    EXPECT_EQ(store().getStringForKey("qv_highestNumberHash", ""),
              GridModel::getHashForIntWithKey(3, NUMORA_SALT_HIGHEST_NUMBER));
}

TEST_F(GridModelTest, RecordsWithoutTheirHashReadAsZero) {
    const struct {
        const char* valueKey;
        const char* hashKey;
        bool best;
    } records[] = {{"qv_bestScore", "qv_bestScoreHash", true},
                   {"qv_highestNumber", "qv_highestNumberHash", false}};
    for (const auto& r : records) {
        testsupport::ScopedWritableDir fresh;
        auto get = [&] { return r.best ? model.getBestScore() : model.getHighestNumberEverReached(); };
        auto set = [&](int v) { r.best ? model.setBestScore(v) : model.setHighestNumberEverReached(v); };

        set(120);
        store().setIntegerForKey(r.valueKey, 5000);  // edited by hand, old hash kept
        EXPECT_EQ(get(), 0) << r.valueKey;
        set(50);
        // With the record reading as 0, even 50 counts as higher, and the setter writes the value
        // and its matching hash anew.
        EXPECT_EQ(get(), 50) << r.valueKey;

        // The value 50 stays in the store; only its hash is taken away.
        store().setStringForKey(r.hashKey, "");
        EXPECT_EQ(get(), 0) << r.valueKey;
        // The hash of one record does not vouch for the other.
        store().setStringForKey(r.hashKey,
                                GridModel::getHashForIntWithKey(
                                    50, r.best ? NUMORA_SALT_HIGHEST_NUMBER : NUMORA_SALT_BEST_SCORE));
        EXPECT_EQ(get(), 0) << r.valueKey;
    }
}
