#include <gtest/gtest.h>

#include "app/AssetFolders.h"
#include "engine/storage/FileUtils.h"
#include "support/TempDir.h"

using numora::findAssetFolders;

class AssetFoldersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(engine::FileUtils::shared().writeStringToFile("font", built.path() + kMarker));
    }
    static constexpr const char* kMarker = "Helvetica_Neue_Bold.fnt";
    testsupport::TempDir built, given, program;
};

TEST_F(AssetFoldersTest, GivenFolderFirstThenBesideTheProgramThenTheBuilds) {
    auto folders = findAssetFolders(given.path(), built.path(), program.path() + "bin", kMarker);
    EXPECT_EQ(folders.error, "");
    EXPECT_EQ(folders.searched,
              (std::vector<std::string>{given.path(), program.path() + "share/numora/assets/",
                                        program.path() + "bin/assets/", built.path()}));
}

TEST_F(AssetFoldersTest, WithoutTheGamesAssetsItSaysWhereItLooked) {
    // An empty built-in folder (as a first configure once compiled in) is no folder at all, and
    // certainly not the root folder.
    auto folders = findAssetFolders("", "", program.path() + "bin", kMarker);
    EXPECT_EQ(folders.searched, (std::vector<std::string>{program.path() + "share/numora/assets/",
                                                          program.path() + "bin/assets/"}));
    EXPECT_NE(folders.error.find("no game assets found"), std::string::npos) << folders.error;
    EXPECT_NE(folders.error.find(program.path() + "bin/assets/"), std::string::npos) << folders.error;
    EXPECT_NE(folders.error.find("--assets-dir"), std::string::npos) << folders.error;

    // A folder given on the command line that does not exist is named, whatever else there is.
    folders = findAssetFolders(given.path() + "missing", built.path(), "", kMarker);
    EXPECT_NE(folders.error.find(given.path() + "missing"), std::string::npos) << folders.error;
    EXPECT_NE(folders.error.find("does not exist"), std::string::npos) << folders.error;

    // A given folder with only some files is fine while the built-in one has the rest.
    folders = findAssetFolders(given.path(), built.path(), "", kMarker);
    EXPECT_EQ(folders.error, "");
}
