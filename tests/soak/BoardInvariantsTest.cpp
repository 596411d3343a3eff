// The soak's checks fed boards and games known to be broken: each must be caught and named, and
// a sound board and a sound merge must pass.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "board/GridNode.h"
#include "board/TileNode.h"
#include "engine/storage/SettingsStore.h"
#include "model/GridModel.h"
#include "soak/BoardInvariants.h"
#include "soak/Soak.h"
#include "support/AppHarness.h"
#include "support/EngineSandbox.h"
#include "support/TempDir.h"

namespace {

using engine::Vec2;
using testsupport::AppHarness;

// A settled game resumed from a saved board, the tutorial already seen. Its one move: the two 1s
// of the bottom row.
constexpr AppHarness::Board kBoard = {{
    {1, 1, 3, 4, 5},
    {2, 3, 4, 5, 6},
    {3, 4, 5, 6, 7},
    {4, 5, 6, 7, 8},
    {5, 6, 7, 8, 9},
}};

int32_t idAt(AppHarness& h, int x, int y) {
    return h.model().getCellIdForPosition(Vec2(static_cast<float>(x), static_cast<float>(y)));
}

class SettledBoard : public ::testing::Test {
  protected:
    void SetUp() override {
        h.settings().setBoolForKey("qv_tutorialAlreadyShown", true);
        h.settings().flush();
        h.writeSavedGame(kBoard, 100);
        ASSERT_TRUE(h.launch());
        h.wait(1.0);
        ASSERT_FALSE(h.grid().areTilesUpdating());
    }
    AppHarness h;
};

TEST_F(SettledBoard, ASoundBoardPasses) { EXPECT_EQ(numora::checkSettledBoard(h.model(), h.grid()), ""); }

TEST_F(SettledBoard, EachBrokenRuleIsCaughtAndNamed) {
    struct Case {
        const char* what;
        std::function<void(AppHarness&)> breakIt;
        std::string says;
    };
    const Case cases[] = {
        {"an empty cell with a number",
         [](AppHarness& h) {
             h.model().setCellIdForPosition(Vec2(2, 4), 0);
             h.model().setNumberForCellId(0, 3);
         },
         "cell (2, 4) is empty but numbered 3"},
        {"one id on two cells",
         [](AppHarness& h) { h.model().setCellIdForPosition(Vec2(1, 0), idAt(h, 0, 0)); },
         "is on the board twice"},
        {"an id the model never handed out",
         [](AppHarness& h) {
             const int32_t id = h.model().getLastCellId() + 5;
             h.model().setCellIdForPosition(Vec2(3, 3), id);
             h.model().setNumberForCellId(id, 2);
         },
         "is above the last id"},
        {"a negative id", [](AppHarness& h) { h.model().setCellIdForPosition(Vec2(3, 3), -4); },
         "cell (3, 3) has the id -4"},
        {"a tile numbered 0", [](AppHarness& h) { h.model().setNumberForCellId(idAt(h, 4, 1), 0); },
         "has the number 0"},
        {"a tile that shows another number than the model's",
         [](AppHarness& h) { h.model().setNumberForCellId(idAt(h, 2, 2), 11); },
         "cell (2, 2): the tile shows 5, the model has 11"},
        {"a tile heading for another cell",
         [](AppHarness& h) {
             h.grid()
                 .getTileWithId(idAt(h, 1, 1))
                 ->setTargetPosition(h.grid().getTileCoordinatesForTilePosition(Vec2(1, 2)));
         },
         "cell (1, 1): tile 7 is heading elsewhere"},
        {"a cell whose tile is gone",
         [](AppHarness& h) {
             // After the merge one of the two 1s' ids (1 and 2) is gone with its tile; put it back
             // on a cell of the model alone.
             h.pressCell(1, 0);
             h.releaseCell(1, 0);
             h.stepUntil([&] { return !h.grid().areTilesUpdating(); });
             h.wait(0.5);
             const int32_t gone = idAt(h, 1, 0) == 2 ? 1 : 2;
             h.model().setCellIdForPosition(Vec2(4, 4), gone);
             h.model().setNumberForCellId(gone, 9);
         },
         ": no tile is drawn for id "},
        {"a tile drawn for no cell", [](AppHarness& h) { h.model().setCellIdForPosition(Vec2(4, 4), 0); },
         "25 tiles are drawn for 24 occupied cells"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppHarness& h2 = h;
        h2.quit();
        h2.model().resetModel();
        h2.writeSavedGame(kBoard, 100);
        ASSERT_TRUE(h2.launch());
        h2.wait(1.0);
        ASSERT_EQ(numora::checkSettledBoard(h2.model(), h2.grid()), "");
        c.breakIt(h2);
        const std::string said = numora::checkSettledBoard(h2.model(), h2.grid());
        EXPECT_NE(said.find(c.says), std::string::npos) << "said: " << said;
    }
}

// A real merge on a real board: the score it adds is checked against k·n², and a game that adds
// a point too many (or one too few) is caught.
TEST_F(SettledBoard, AMergeMustAddItsGroupTimesItsNumberSquared) {
    const int32_t before = h.model().getCurrentScore();
    h.pressCell(1, 0);
    h.releaseCell(1, 0);
    ASSERT_GE(h.stepUntil([&] { return !h.grid().areTilesUpdating(); }), 0);
    h.wait(0.5);
    const int32_t after = h.model().getCurrentScore();
    EXPECT_EQ(numora::checkMergeScore(2, 1, before, after), "");
    EXPECT_EQ(numora::checkMergeScore(2, 1, before, after + 1), "a merge of 2 x 1 added 3 points, not 2");
    EXPECT_EQ(numora::checkMergeScore(2, 1, before, after - 1), "a merge of 2 x 1 added 1 points, not 2");
    EXPECT_EQ(numora::checkMergeScore(3, 4, 0, 47), "a merge of 3 x 4 added 47 points, not 48");
    // Past 32 bits the sum is still exact.
    EXPECT_EQ(numora::checkMergeScore(25, 9999, 0, 2147483647).rfind("a merge of 25 x 9999 added", 0), 0u);
}

// The soak itself, in this process: games played to their end, the program "restarted" every few
// moves with the board it left coming back, and every figure counted.
TEST(Soak, PlaysItsGamesAndRestartsOnTheBoardItLeft) {
    testsupport::EngineSandbox sandbox;  // a fresh data folder
    testsupport::TempDir data;
    engine::FileUtils::shared().setAssetSearchPaths({NUMORA_TEST_ASSETS_DIR});
    numora::SoakOptions options;
    options.games = 2;
    options.seed = 5;
    options.restartEvery = 15;
    options.failureFile = data.path() + "failure.rec";
    options.program = "test";
    const numora::SoakResult result = numora::runSoak(options);
    EXPECT_EQ(result.failure, "");
    EXPECT_EQ(result.games, 2);
    ASSERT_EQ(result.scores.size(), 2u);
    EXPECT_GT(result.scores[0], 0);
    EXPECT_GT(result.restarts, 2);
    EXPECT_GT(result.moves, 2 * 15);
    EXPECT_FALSE(engine::FileUtils::shared().isFileExist(options.failureFile));
}

}  // namespace
