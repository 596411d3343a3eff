#include <gtest/gtest.h>

#include "engine/storage/FileUtils.h"
#include "support/TempDir.h"

#include <string>
#include <vector>

using namespace engine;

TEST(FileUtils, WritablePathAlwaysEndsWithASeparator) {
    auto& files = FileUtils::shared();
    std::string saved = files.getWritablePath();
    files.setWritablePath("/tmp/numora-x");
    EXPECT_EQ(files.getWritablePath(), "/tmp/numora-x/");
    files.setWritablePath("");
    EXPECT_EQ(files.getWritablePath().back(), '/');
    files.setWritablePath(saved);
}

TEST(FileUtils, DirectoriesFilesAndWholeFileReads) {
    testsupport::TempDir dir;
    auto& files = FileUtils::shared();
    std::string nested = dir.path() + "exports/a/b";
    EXPECT_FALSE(files.isDirectoryExist(nested));
    EXPECT_TRUE(files.createDirectory(nested));
    EXPECT_TRUE(files.isDirectoryExist(nested));
    EXPECT_FALSE(files.isFileExist(nested));

    std::string file = nested + "/data.bin";
    EXPECT_EQ(files.getStringFromFile(file), "");
    std::string bytes("a\0b\nc", 5);
    ASSERT_TRUE(files.writeStringAtomically(bytes, file));
    EXPECT_TRUE(files.isFileExist(file));
    EXPECT_EQ(files.getStringFromFile(file), bytes);
    EXPECT_FALSE(files.isFileExist(file + ".tmp"));
    EXPECT_FALSE(files.writeStringToFile("x", dir.path() + "missing/dir/file"));
    EXPECT_FALSE(files.writeStringAtomically("x", dir.path() + "missing/dir/file"));
}

TEST(FileUtils, AssetLookupSearchesFoldersInOrder) {
    testsupport::TempDir first, second;
    auto& files = FileUtils::shared();
    auto saved = files.getAssetSearchPaths();
    files.writeStringToFile("2", second.path() + "tile.png");
    files.writeStringToFile("1", first.path() + "both.png");
    files.writeStringToFile("2", second.path() + "both.png");
    files.setAssetSearchPaths({first.path(), second.path()});
    EXPECT_EQ(files.fullPathForFilename("tile.png"), second.path() + "tile.png");
    EXPECT_EQ(files.fullPathForFilename("both.png"), first.path() + "both.png");
    EXPECT_EQ(files.fullPathForFilename("missing.png"), "");
    files.setAssetSearchPaths(saved);
}

// The browser build saves its persistent storage after each write it hears of: every write that
// reached the disk is reported once with its path, and nothing that failed is.
TEST(FileUtils, WriteObserverHearsEachCompletedWriteOnly) {
    testsupport::TempDir dir;
    auto& files = FileUtils::shared();
    std::vector<std::string> heard;
    files.setWriteObserver([&heard](const std::string& path) { heard.push_back(path); });

    const std::string plain = dir.path() + "plain.txt";
    const std::string atomic = dir.path() + "atomic.json";
    const std::string missing = dir.path() + "missing/dir/file";
    EXPECT_TRUE(files.writeStringToFile("1", plain));
    EXPECT_TRUE(files.writeStringAtomically("{}", atomic));
    EXPECT_FALSE(files.writeStringToFile("x", missing));
    EXPECT_FALSE(files.writeStringAtomically("x", missing));
    // A write stopped between the temporary file and the rename never replaced anything.
    files.setAtomicWriteHookForTesting([](const std::string&) { return false; });
    EXPECT_FALSE(files.writeStringAtomically("lost", atomic));
    files.setAtomicWriteHookForTesting(nullptr);
    EXPECT_TRUE(files.removeFile(plain));
    EXPECT_FALSE(files.removeFile(plain));

    files.setWriteObserver(nullptr);
    EXPECT_TRUE(files.writeStringToFile("2", plain));
    EXPECT_EQ(heard, (std::vector<std::string>{plain, atomic, plain}));
}
