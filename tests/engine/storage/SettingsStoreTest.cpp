/*
 * Checks the settings store by setting values, flushing them to a file and reloading, so that what
 * is read back came from disk and not from memory. Other cases put damaged, oversized or
 * unreadable files in its place, or make the write fail, and check that the old records survive.
 * The store and the file helper are shared objects that outlive a test, so a hook or fault set on
 * them has to be taken off again, and the tests count on starting without stored keys.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <limits>

#include "LogLines.h"
#include "UnreadableFile.h"
#include "WriteFault.h"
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
    // The same key with another default: the first read must not have stored its 0.
    EXPECT_EQ(store.getIntegerForKey("qv_match_count", 17), 17);
    EXPECT_FLOAT_EQ(store.getFloatForKey("qv_interstitialFrequency", 1.0f), 1.0f);
    EXPECT_TRUE(store.getBoolForKey("qv_tutorialAlreadyShown", true));
    EXPECT_EQ(store.getStringForKey("qv_bestScoreHash", "none"), "none");
}

TEST_F(SettingsStoreTest, ValuesSurviveFlushAndReload) {
    store.setIntegerForKey("i", -42);
    store.setFloatForKey("f", 3.9f);
    // Too small for a fixed six decimals, which would write it as zero.
    store.setFloatForKey("tiny", 1.0e-7f);
    store.setBoolForKey("b", true);
    // A two-byte UTF-8 letter, quotes and a newline, so the text has to be escaped on the way out
    // and restored on the way in.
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
    // Drops the values in memory and reads the file again; the 1 is lost because setting a value
    // does not write it.
    store.reload();
    EXPECT_EQ(store.getIntegerForKey("i", 0), 0);
}

TEST_F(SettingsStoreTest, NumbersConvertBetweenKinds) {
    store.setFloatForKey("f", 3.9f);
    store.setIntegerForKey("i", 2);
    EXPECT_EQ(store.getIntegerForKey("f", 0), 3);  // truncated
    EXPECT_FLOAT_EQ(store.getFloatForKey("i", 0.0f), 2.0f);
    // A number other than zero reads as true.
    EXPECT_TRUE(store.getBoolForKey("i", false));
    // Numbers convert among themselves and to bool, but not to text, so the caller's default comes
    // back.
    EXPECT_EQ(store.getStringForKey("i", "default"), "default");
}

TEST_F(SettingsStoreTest, DamagedFileReadsAsEmptyAndIsKeptBesideTheNewOne) {
    std::string nestedObjects;
    for (int i = 0; i < 70; ++i) nestedObjects += "{\"a\":";
    // Some of these are valid JSON with the wrong root, such as the array and the bare text. The
    // three-byte entry is given its length because it ends in a zero byte, which a plain C string
    // would lose.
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
        // One of the texts starts with "a":1 before its error. Getting 5 and not 1 shows that
        // nothing is taken from a file that parses only in part.
        EXPECT_EQ(store.getIntegerForKey("a", 5), 5);
        store.setIntegerForKey("a", 6);  // still usable, and a flush repairs the file
        ASSERT_TRUE(store.flush());
        // The damaged bytes are still there for whoever wants the records back.
        ASSERT_NE(store.damagedCopyPath(), "");
        EXPECT_EQ(store.damagedCopyPath().rfind(store.filePath() + ".damaged-", 0), 0u);
        // Compared byte for byte, so the copy is the file as it was found and not a rewritten form
        // of it.
        EXPECT_EQ(files.getStringFromFile(store.damagedCopyPath()), text);
        store.reload();
        EXPECT_EQ(store.getIntegerForKey("a", 5), 6);
        // The path belongs to the last load: once an intact file has been read there is no damaged
        // copy to report.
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
    // The raw bytes are kept, so the later comparison would also notice a rewrite that holds the
    // same values.
    const std::string records = files.getStringFromFile(store.filePath());
    {
        storagetest::UnreadableFile unreadable(dir.path(), store.filePath());
        store.reload();
        EXPECT_EQ(store.getIntegerForKey("qv_bestScore", 0), 0);  // reads as empty...
        store.setIntegerForKey("qv_highestNumber", 3);
        EXPECT_FALSE(store.flush());  // ...but is not replaced by what this run knows
    }
    EXPECT_EQ(files.getStringFromFile(store.filePath()), records);
    // The value set while the file was unreadable is dropped here, and the score comes from disk
    // again.
    store.reload();
    EXPECT_EQ(store.getIntegerForKey("qv_bestScore", 0), 4200);
}

TEST_F(SettingsStoreTest, FlushCreatesTheWritableFolder) {
    // Given without a closing slash; the expected file path below shows that one is put in before
    // the file name.
    files.setWritablePath(dir.path() + "not/yet/there");
    store.reload();
    store.setIntegerForKey("qv_match_count", 3);
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(store.filePath(), dir.path() + "not/yet/there/settings.json");
    // Parsed straight from the file, so the check does not depend on what the store holds in
    // memory.
    Json::Value onDisk = SettingsStore::parse(files.getStringFromFile(store.filePath()));
    EXPECT_EQ(onDisk["qv_match_count"].asInt(), 3);
}

TEST_F(SettingsStoreTest, CrashBetweenWriteAndRenameLeavesTheOldFile) {
    store.setIntegerForKey("qv_bestScore", 100);
    ASSERT_TRUE(store.flush());
    std::string before = files.getStringFromFile(store.filePath());

    // Returning false from the hook ends the atomic write before the old file is replaced, and
    // flush() reports it as a failure.
    files.setAtomicWriteHookForTesting([](const std::string&) { return false; });  // "crash"
    store.setIntegerForKey("qv_bestScore", 200);
    EXPECT_FALSE(store.flush());
    // The hook sits on the shared FileUtils; left in place, it would make later tests fail to
    // write.
    files.setAtomicWriteHookForTesting(nullptr);

    EXPECT_EQ(files.getStringFromFile(store.filePath()), before);
    // Memory still holds 200 after the failed flush, so only a reload shows what a new start would
    // find.
    store.reload();
    EXPECT_EQ(store.getIntegerForKey("qv_bestScore", 0), 100);
}

// What the store writes, its reader must take: a value the file cannot hold is refused, and the
// key keeps the value it had.
TEST_F(SettingsStoreTest, AValueTheFileCannotHoldIsRefusedAndTheOldOneKept) {
    storagetest::LogLines log;
    // JSON has no form for infinity or NaN. 1e39 is past FLT_MAX, about 3.4e38, so as a float it
    // becomes infinity too.
    const float refused[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(), static_cast<float>(1e39)};
    store.setFloatForKey("qv_interstitialFrequency", 2.5f);
    for (float value : refused) {
        store.setFloatForKey("qv_interstitialFrequency", value);
        store.setFloatForKey("never_set", value);
    }
    // Four values on two keys: eight refusals, and eight lines, as these are not limited to one
    // warning.
    EXPECT_EQ(log.count("is not changed"), 8);
    EXPECT_EQ(store.getFloatForKey("qv_interstitialFrequency", 0.0f), 2.5f);
    EXPECT_FALSE(store.hasKey("never_set"));

    // A text that would take the file past its limit, alone or with what is there already.
    const std::string half(FileUtils::kRecordFileLimit / 2, 'x');
    // The text alone already fills the limit, so its key and quotes push the file over.
    store.setStringForKey("huge", std::string(FileUtils::kRecordFileLimit, 'x'));
    EXPECT_FALSE(store.hasKey("huge"));
    store.setStringForKey("first", half);
    // Two halves add up to exactly the limit; the keys, the quotes and the number already stored
    // make it too much. The first half stays because it fitted when it was set.
    store.setStringForKey("second", half);
    EXPECT_EQ(store.getStringForKey("first"), half);
    EXPECT_FALSE(store.hasKey("second"));
    // One line for "huge" and one for "second".
    EXPECT_EQ(log.count("larger than the 1 MiB"), 2);

    // The refusals above must leave the store in a state that can still be written and read.
    ASSERT_TRUE(store.flush());
    const std::string text = files.getStringFromFile(store.filePath());
    EXPECT_LE(text.size(), FileUtils::kRecordFileLimit);
    EXPECT_TRUE(SettingsStore::isIntact(text));
    store.reload();
    EXPECT_EQ(store.getFloatForKey("qv_interstitialFrequency", 0.0f), 2.5f);
    EXPECT_EQ(store.getStringForKey("first"), half);
    EXPECT_EQ(store.damagedCopyPath(), "");
}

TEST_F(SettingsStoreTest, EveryFileItWritesReadsBack) {
    // The ends of the float range, with values below FLT_MIN that have lost precision. 16777217 is
    // 2^24 + 1, which a float cannot hold, so the literal is already 16777216 before it is stored.
    // The comparison below treats -0 and 0 as equal, so the sign of zero is not checked.
    const float floats[] = {FLT_MAX, -FLT_MAX, FLT_MIN, FLT_TRUE_MIN, -0.0f, 1e-38f, 16777217.0f};
    for (std::size_t i = 0; i < std::size(floats); ++i)
        store.setFloatForKey("f" + std::to_string(i), floats[i]);
    store.setIntegerForKey("min", std::numeric_limits<int>::min());
    store.setIntegerForKey("max", std::numeric_limits<int>::max());
    // The length is passed because the text begins with a zero byte. Only the presence of this key
    // is checked after the reload, not its bytes.
    store.setStringForKey("bytes", std::string("\x00\x01\x1b[31m\xff\xfe\xc3", 9));
    store.setStringForKey(std::string("\x1b\"key\\\xff", 6), "v");
    ASSERT_TRUE(store.flush());
    ASSERT_TRUE(SettingsStore::isIntact(files.getStringFromFile(store.filePath())));
    store.reload();
    // The default of 1 is none of the stored values, so a lost key cannot pass as a match.
    for (std::size_t i = 0; i < std::size(floats); ++i)
        EXPECT_EQ(store.getFloatForKey("f" + std::to_string(i), 1.0f), floats[i]) << i;
    EXPECT_EQ(store.getIntegerForKey("min", 0), std::numeric_limits<int>::min());
    EXPECT_EQ(store.getIntegerForKey("max", 0), std::numeric_limits<int>::max());
    EXPECT_TRUE(store.hasKey("bytes"));
    EXPECT_EQ(store.damagedCopyPath(), "");
}

TEST_F(SettingsStoreTest, AFileOverTheLimitIsSetAsideWholeAndReplaced) {
    storagetest::LogLines log;
    // A well-formed object that is too large only through its padding. The score of 5 must not be
    // read: size is checked before content, and the file counts as empty.
    const std::string big =
        "{\"qv_bestScore\": 5, \"pad\": \"" + std::string(FileUtils::kRecordFileLimit, ' ') + "\"}";
    ASSERT_TRUE(files.writeStringToFile(big, store.filePath()));
    store.reload();
    EXPECT_EQ(store.getIntegerForKey("qv_bestScore", 0), 0);
    EXPECT_EQ(log.count("larger than the 1 MiB a record file may hold"), 1);
    store.setIntegerForKey("qv_match_count", 1);
    ASSERT_TRUE(store.flush());
    ASSERT_NE(store.damagedCopyPath(), "");
    // The copy holds the whole file, although none of it was loaded.
    EXPECT_EQ(files.getStringFromFile(store.damagedCopyPath()), big);
}

TEST_F(SettingsStoreTest, AFlushThatFailsIsOneWarningAndTheValuesStay) {
    storagetest::LogLines log;
    store.setIntegerForKey("qv_bestScore", 100);
    ASSERT_TRUE(store.flush());
    {
        storagetest::WriteFault full(ENOSPC);
        store.setIntegerForKey("qv_bestScore", 200);
        EXPECT_FALSE(store.flush());
        store.setIntegerForKey("qv_bestScore", 300);
        EXPECT_FALSE(store.flush());
    }
    // Two failed flushes, one warning.
    EXPECT_EQ(log.count("No space left on device; the records of this run are kept"), 1);
    EXPECT_EQ(store.getIntegerForKey("qv_bestScore", 0), 300);
    // The fault is gone, and the value set during it is written without being set again.
    ASSERT_TRUE(store.flush());
    store.reload();
    EXPECT_EQ(store.getIntegerForKey("qv_bestScore", 0), 300);
}
