#include <gtest/gtest.h>

#include "engine/storage/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "support/TempDir.h"

using namespace engine;

class SettingsStoreTest : public ::testing::Test {
  protected:
    testsupport::ScopedWritableDir dir;
    SettingsStore& store = SettingsStore::shared();
    FileUtils& files = FileUtils::shared();
};

TEST_F(SettingsStoreTest, MissingKeysReadAsTheGivenDefault) {
    EXPECT_EQ(store.getIntegerForKey("qv_match_count", 0), 0);
    EXPECT_EQ(store.getIntegerForKey("qv_match_count", 17), 17);
    EXPECT_FLOAT_EQ(store.getFloatForKey("qv_interstitialFrequency", 1.0f), 1.0f);
    EXPECT_TRUE(store.getBoolForKey("qv_tutorialAlreadyShown", true));
    EXPECT_EQ(store.getStringForKey("qv_bestScoreHash", "none"), "none");
}

TEST_F(SettingsStoreTest, ValuesSurviveFlushAndReload) {
    store.setIntegerForKey("i", -42);
    store.setFloatForKey("f", 3.9f);
    store.setFloatForKey("tiny", 1.0e-7f);
    store.setBoolForKey("b", true);
    store.setStringForKey("s", "caf\xc3\xa9 \"quoted\"\n");
    ASSERT_TRUE(store.flush());
    store.reload();
    EXPECT_EQ(store.getIntegerForKey("i", 0), -42);
    EXPECT_EQ(store.getFloatForKey("f", 0.0f), 3.9f);  // exact, not approximately
    EXPECT_EQ(store.getFloatForKey("tiny", 0.0f), 1.0e-7f);
    EXPECT_TRUE(store.getBoolForKey("b", false));
    EXPECT_EQ(store.getStringForKey("s", ""), "caf\xc3\xa9 \"quoted\"\n");
}

TEST_F(SettingsStoreTest, UnflushedWritesAreNotOnDisk) {
    store.setIntegerForKey("i", 1);
    store.reload();
    EXPECT_EQ(store.getIntegerForKey("i", 0), 0);
}

TEST_F(SettingsStoreTest, NumbersConvertBetweenKinds) {
    store.setFloatForKey("f", 3.9f);
    store.setIntegerForKey("i", 2);
    EXPECT_EQ(store.getIntegerForKey("f", 0), 3);  // truncated
    EXPECT_FLOAT_EQ(store.getFloatForKey("i", 0.0f), 2.0f);
    EXPECT_TRUE(store.getBoolForKey("i", false));
    EXPECT_EQ(store.getStringForKey("i", "default"), "default");
}

TEST_F(SettingsStoreTest, DamagedFileReadsAsEmpty) {
    const char* damaged[] = {"",         "{",           "not json at all", "[1,2,3]",
                             "\"text\"", "{\"a\":1,,}", "\xff\xfe\x00"};
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(files.writeStringToFile(text, store.filePath()));
        store.reload();
        EXPECT_EQ(store.getIntegerForKey("a", 5), 5);
        store.setIntegerForKey("a", 6);  // still usable, and a flush repairs the file
        ASSERT_TRUE(store.flush());
        store.reload();
        EXPECT_EQ(store.getIntegerForKey("a", 5), 6);
    }
}

TEST_F(SettingsStoreTest, CrashBetweenWriteAndRenameLeavesTheOldFile) {
    store.setIntegerForKey("qv_bestScore", 100);
    ASSERT_TRUE(store.flush());
    std::string before = files.getStringFromFile(store.filePath());

    files.setAtomicWriteHookForTesting([](const std::string&) { return false; });  // "crash"
    store.setIntegerForKey("qv_bestScore", 200);
    EXPECT_FALSE(store.flush());
    files.setAtomicWriteHookForTesting(nullptr);

    EXPECT_EQ(files.getStringFromFile(store.filePath()), before);
    store.reload();
    EXPECT_EQ(store.getIntegerForKey("qv_bestScore", 0), 100);
}
