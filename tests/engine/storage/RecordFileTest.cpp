/*
 * Drives a RecordFile through read and replace on a real file in a temporary folder, then checks
 * the returned values, the log lines and the bytes left on disk. What read() found decides what
 * replace() may do next, so the order of the two calls matters in the cases below. Faults are
 * injected by objects that live for a scope.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "LogLines.h"
#include "UnreadableFile.h"
#include "WriteFault.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/RecordFile.h"
#include "support/TempDir.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class RecordFileTest : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    FileUtils& files = FileUtils::shared();
    RecordFile record{"test", "the test goes on without it"};
    // Built from dir, so it has to stay declared after it.
    const std::string path = dir.path() + "records.json";
};

TEST_F(RecordFileTest, AFileOverTheLimitIsNotReadAndIsRenamedAsideBeforeItIsReplaced) {
    storagetest::LogLines log;
    // One byte over the limit, the smallest size that is refused.
    const std::string big(FileUtils::kRecordFileLimit + 1, ' ');
    ASSERT_TRUE(files.writeStringToFile(big, path));
    EXPECT_EQ(record.read(path), RecordFile::Found::TOO_LARGE);
    EXPECT_EQ(record.text(), "");
    EXPECT_EQ(log.count("larger than the 1 MiB a record file may hold"), 1);
    EXPECT_EQ(files.getStringFromFile(path).size(), big.size());  // reading it changes nothing

    ASSERT_TRUE(record.replace("{}"));
    EXPECT_EQ(files.getStringFromFile(path), "{}");
    ASSERT_NE(record.setAsidePath(), "");
    // rfind with position 0 only matches at the start, so this tests for a prefix.
    EXPECT_EQ(record.setAsidePath().rfind(path + ".damaged-", 0), 0u);
    EXPECT_EQ(fs::file_size(record.setAsidePath()), big.size());
    // Read again, it is said no more.
    ASSERT_TRUE(files.writeStringToFile(big, path));
    record.read(path);
    EXPECT_EQ(log.count("larger than"), 1);

    // At the limit it is read as it is.
    ASSERT_TRUE(files.writeStringToFile(std::string(FileUtils::kRecordFileLimit, ' '), path));
    // Blanks are not JSON, yet this is TEXT: read() looks at size and access, and judging the
    // content is left to the caller.
    EXPECT_EQ(record.read(path), RecordFile::Found::TEXT);
}

TEST_F(RecordFileTest, AFileThatCannotBeReadIsNeverReplaced) {
    storagetest::LogLines log;
    ASSERT_TRUE(files.writeStringToFile("records", path));
    {
        storagetest::UnreadableFile unreadable(dir.path(), path);
        EXPECT_EQ(record.read(path), RecordFile::Found::UNREADABLE);
        EXPECT_FALSE(record.replace("other"));
        EXPECT_FALSE(record.replace("other"));
        EXPECT_NE(record.failure().find("could not be read"), std::string::npos) << record.failure();
    }
    // Reading the file here needs its mode restored, which the end of the scope above has done.
    EXPECT_EQ(files.getStringFromFile(path), "records");
    // One read and two refused replacements leave a single line in the log.
    EXPECT_EQ(log.count("cannot read " + path), 1);
    EXPECT_EQ(record.setAsidePath(), "");
}

TEST_F(RecordFileTest, ADamagedFileIsCopiedOnceBeforeItIsReplaced) {
    ASSERT_TRUE(files.writeStringToFile("{damaged", path));
    ASSERT_EQ(record.read(path), RecordFile::Found::TEXT);
    // read() answered TEXT, so the caller has to report the damage; that is what makes the next
    // replace() keep a copy first.
    record.markDamaged("it reads as empty");
    {
        // No copy, no replacement.
        storagetest::WriteFault full(ENOSPC);
        EXPECT_FALSE(record.replace("{}"));
        EXPECT_EQ(files.getStringFromFile(path), "{damaged");
    }
    // The failed attempt did not use up the damage mark, so the copy is still made now.
    ASSERT_TRUE(record.replace("{}"));
    const std::string copy = record.setAsidePath();
    EXPECT_EQ(files.getStringFromFile(copy), "{damaged");
    EXPECT_EQ(files.getStringFromFile(path), "{}");
    ASSERT_TRUE(record.replace("{\"a\":1}"));
    EXPECT_EQ(record.setAsidePath(), copy);  // the first replacement kept it; nothing more to keep
    // Counting by name prefix would also reveal a second copy that setAsidePath() does not
    // mention.
    int copies = 0;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        copies += entry.path().filename().string().rfind("records.json.damaged-", 0) == 0 ? 1 : 0;
    EXPECT_EQ(copies, 1);
}

TEST_F(RecordFileTest, AFailedWriteIsOneWarningUntilAWriteSucceedsAgain) {
    storagetest::LogLines log;
    // Nothing exists at the path yet. The call is still needed, because replace() takes only the
    // text and not a path.
    record.read(path);
    {
        storagetest::WriteFault full(ENOSPC);
        EXPECT_FALSE(record.replace("1"));
        EXPECT_FALSE(record.replace("2"));
        EXPECT_FALSE(record.replace("3"));
        EXPECT_NE(record.failure().find("No space left on device"), std::string::npos) << record.failure();
    }
    EXPECT_EQ(log.count("the test goes on without it"), 1);
    EXPECT_FALSE(files.isFileExist(path));
    EXPECT_EQ(files.removeStaleTemporaries(dir.path()), 0);  // nothing half-written left behind

    ASSERT_TRUE(record.replace("4"));
    // A success clears the failure text, which is also what lets the next failure be logged again.
    EXPECT_EQ(record.failure(), "");
    EXPECT_EQ(files.getStringFromFile(path), "4");
    // Stays in force to the end of the test; it stops writes only, so the last check can still
    // read the file.
    storagetest::WriteFault broken(EIO);
    EXPECT_FALSE(record.replace("5"));
    EXPECT_EQ(log.count("the test goes on without it"), 2);  // a new failure after a success
    EXPECT_EQ(files.getStringFromFile(path), "4");
}

TEST_F(RecordFileTest, AReadOnlyFolderIsAFailedWriteToo) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
    record.read(path);
    // Without write permission on the folder no new file can be created in it. The mode is put
    // back straight after the attempt, so that the folder can be emptied again.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    EXPECT_FALSE(record.replace("x"));
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_NE(record.failure().find("Permission denied"), std::string::npos) << record.failure();
}

TEST_F(RecordFileTest, OnlyAJsonObjectWithinTheDepthLimitParses) {
    Json::Value root;
    EXPECT_TRUE(RecordFile::parseObject("{\"a\":[1,{\"b\":2}]}", root));
    EXPECT_EQ(root["a"][1]["b"].asInt(), 2);
    std::string deep;
    for (int i = 0; i < 70; ++i) deep += "{\"a\":";  // past the depth limit, and never closed
    // Valid JSON is not enough: an array and a bare number are refused because the root must be an
    // object. 1e999 is beyond the range of a double, and the 100000 brackets would put a reader
    // that recurses without a limit at risk of running out of stack.
    for (const std::string& text : {std::string(), std::string("[]"), std::string("1"), std::string("{"),
                                    deep, "{\"a\":" + std::string(100000, '['), std::string("{\"a\":1e999}")})
        EXPECT_FALSE(RecordFile::parseObject(text, root)) << text.substr(0, 20);
}

}  // namespace
