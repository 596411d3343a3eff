#include <gtest/gtest.h>

#include "UnreadableFile.h"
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

TEST_F(SettingsStoreTest, DamagedFileReadsAsEmptyAndIsKeptBesideTheNewOne) {
    std::string nestedObjects;
    for (int i = 0; i < 70; ++i) nestedObjects += "{\"a\":";
    const std::string damaged[] = {"{",
                                   "not json at all",
                                   "[1,2,3]",
                                   "\"text\"",
                                   "{\"a\":1,,}",
                                   std::string("\xff\xfe\x00", 3),
                                   std::string(64, '['),  // one past the reader's depth limit
                                   std::string(100000, '['),
                                   nestedObjects};
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text.substr(0, 20));
        ASSERT_TRUE(files.writeStringToFile(text, store.filePath()));
        store.reload();
        EXPECT_EQ(store.getIntegerForKey("a", 5), 5);
        store.setIntegerForKey("a", 6);  // still usable, and a flush repairs the file
        ASSERT_TRUE(store.flush());
        // The damaged bytes are still there for whoever wants the records back.
        ASSERT_NE(store.damagedCopyPath(), "");
        EXPECT_EQ(store.damagedCopyPath().rfind(store.filePath() + ".damaged-", 0), 0u);
        EXPECT_EQ(files.getStringFromFile(store.damagedCopyPath()), text);
        store.reload();
        EXPECT_EQ(store.getIntegerForKey("a", 5), 6);
        EXPECT_EQ(store.damagedCopyPath(), "");
    }
    // An empty file holds nothing to keep.
    ASSERT_TRUE(files.writeStringToFile("", store.filePath()));
    store.reload();
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(store.damagedCopyPath(), "");
}

TEST_F(SettingsStoreTest, AFileThatCannotBeReadIsNeverWrittenOver) {
    store.setIntegerForKey("qv_bestScore", 4200);
    store.setStringForKey("qv_bestScoreHash", "H");
    ASSERT_TRUE(store.flush());
    const std::string records = files.getStringFromFile(store.filePath());
    {
        storagetest::UnreadableFile unreadable(dir.path(), store.filePath());
        store.reload();
        EXPECT_EQ(store.getIntegerForKey("qv_bestScore", 0), 0);  // reads as empty...
        store.setIntegerForKey("qv_highestNumber", 3);
        EXPECT_FALSE(store.flush());  // ...but is not replaced by what this run knows
    }
    EXPECT_EQ(files.getStringFromFile(store.filePath()), records);
    store.reload();
    EXPECT_EQ(store.getIntegerForKey("qv_bestScore", 0), 4200);
}

TEST_F(SettingsStoreTest, FlushCreatesTheWritableFolder) {
    files.setWritablePath(dir.path() + "not/yet/there");
    store.reload();
    store.setIntegerForKey("qv_match_count", 3);
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(store.filePath(), dir.path() + "not/yet/there/settings.json");
    Json::Value onDisk = SettingsStore::parse(files.getStringFromFile(store.filePath()));
    EXPECT_EQ(onDisk["qv_match_count"].asInt(), 3);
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
