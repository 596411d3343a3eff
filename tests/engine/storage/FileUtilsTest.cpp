#include <gtest/gtest.h>

#include "engine/storage/FileUtils.h"
#include "support/TempDir.h"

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
