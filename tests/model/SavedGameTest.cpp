/*
 * Takes a saved game through its text form and its file, and checks what comes back. Text goes
 * from textOf through write to savedata.json, and read turns it back into a Board and a score. The
 * fixture's helpers handle the raw bytes at the same path, so a test can plant a damaged file and
 * compare exactly what is left. Refused content has to be kept aside before a write replaces it,
 * and a failed write has to leave the old bytes.
 */
#include "model/SavedGame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GridModelFixture.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/WriteFault.h"
#include "model/GridModel.h"
#include "support/EngineSandbox.h"

namespace {

using numora::Board;
using numora::SavedGame;

class SavedGameTest : public testsupport::SandboxTest {
  protected:
    std::string path() const { return sandbox.writablePath() + "savedata.json"; }
    std::string onDisk() const { return engine::FileUtils::shared().getStringFromFile(path()); }
    void put(const std::string& text) const { engine::FileUtils::shared().writeStringToFile(text, path()); }
    std::vector<std::string> keptAside() const { return modeltest::keptSavedGames(sandbox.writablePath()); }

    // A played board: ids past 25 with holes in their numbering, one empty cell.
    static Board played() {
        Board board = Board::withNumbers({{
            {1, 2, 3, 4, 5},
            {2, 3, 4, 5, 6},
            {3, 4, 5, 6, 7},
            {4, 5, 6, 7, 8},
            {5, 6, 7, 8, 0},
        }});
        // Deleting first takes the cell's old id out of use, which leaves the hole; the cell then
        // returns as id 40 with number 11.
        board.deleteCells({board.idAt(2, 1)});
        board.setIdAt(2, 1, 40);
        board.setNumber(40, 11);
        // Reading sets the counter to the largest id, so it must be 40 here too for the
        // whole-board comparison to hold.
        board.setLastId(40);
        return board;
    }
};

TEST_F(SavedGameTest, AGameWrittenReadsBackFromDisk) {
    const Board board = played();
    SavedGame().write(SavedGame::textOf(board, 4321));
    EXPECT_EQ(onDisk(), SavedGame::textOf(board, 4321));

    Board read;
    int32_t score = 0;
    ASSERT_TRUE(SavedGame().read(read, score));
    EXPECT_TRUE(read == board);  // ids, numbers, and the largest id as the counter
    EXPECT_EQ(read.numberAt(2, 1), 11);
    EXPECT_EQ(read.idAt(4, 4), 0);
    EXPECT_EQ(score, 4321);

    // The same bytes as the model's own save of that game.
    numora::GridModel& model = *numora::GridModel::getInstance();
    ASSERT_TRUE(model.restoreGameFromSaveDataIfPresent());
    model.save();
    EXPECT_EQ(onDisk(), SavedGame::textOf(board, 4321));
    // The model is one shared instance and would otherwise carry this game into later tests.
    model.resetModel();
}

TEST_F(SavedGameTest, ABadHashIsRefusedAndTheFileKeptAsideBeforeItIsReplaced) {
    std::string forged = SavedGame::textOf(played(), 100);
    // The game is a JSON string inside JSON, so its quotes are escaped in the text. The match is
    // 13 characters: 10 for the escaped key and colon, 3 for the digits.
    const std::size_t score = forged.find("\\\"score\\\":100");
    ASSERT_NE(score, std::string::npos);
    forged.replace(score, 13, "\\\"score\\\":999");  // the text edited, its hash left as it was

    Board board;
    int32_t read = -1;
    EXPECT_FALSE(SavedGame::parse(forged, board, read));
    // The -1 would be gone if parse stored the score before refusing the text.
    EXPECT_EQ(read, -1);
    EXPECT_TRUE(board == Board());

    put(forged);
    SavedGame file;
    EXPECT_FALSE(file.read(board, read));
    file.write("");
    EXPECT_EQ(keptAside(), std::vector<std::string>{forged});
    EXPECT_EQ(onDisk(), "");
}

TEST_F(SavedGameTest, ADamagedFileIsNoGameAndIsKeptBeforeTheFirstWrite) {
    const std::string whole = SavedGame::textOf(played(), 100);
    const std::string cutShort = whole.substr(0, whole.size() / 2);
    put(cutShort);
    Board board;
    int32_t score = 0;
    SavedGame file;
    EXPECT_FALSE(file.read(board, score));
    EXPECT_EQ(onDisk(), cutShort);  // reading changes nothing
    // A write reads what it replaces first, with or without a read before it.
    SavedGame().write(whole);
    EXPECT_EQ(keptAside(), std::vector<std::string>{cutShort});
    EXPECT_TRUE(SavedGame().read(board, score));
}

TEST_F(SavedGameTest, AWriteThatFailsLeavesTheOldFile) {
    const std::string old = SavedGame::textOf(played(), 100);
    put(old);
    SavedGame file;
    {
        // Stopped between the temporary file and the rename, as a crash would.
        engine::FileUtils::shared().setAtomicWriteHookForTesting([](const std::string&) { return false; });
        file.write(SavedGame::textOf(Board(), 5));
        // The hook sits on the shared FileUtils and would stop the later writes too.
        engine::FileUtils::shared().setAtomicWriteHookForTesting(nullptr);
    }
    EXPECT_EQ(onDisk(), old);
    EXPECT_NE(file.failure(), "");
    {
        storagetest::WriteFault full(ENOSPC);
        file.write("");
    }
    EXPECT_EQ(onDisk(), old);
    EXPECT_NE(file.failure().find("No space left on device"), std::string::npos) << file.failure();
    file.write("");
    EXPECT_EQ(file.failure(), "");
    EXPECT_EQ(onDisk(), "");
}

}  // namespace
