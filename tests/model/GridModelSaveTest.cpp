/*
 * Checks how a game is written to savedata.json, read back, and kept when a read or write fails.
 * The file is a JSON object whose "savedata" string is itself JSON and whose "hash" is the salted
 * SHA-1 of that text. The helpers build it in the same layers: boardText makes the inner text,
 * signedFile hashes and escapes it, writeSaveFile stores it, so a test can break one layer and
 * leave the others sound. Tests of refused files compare a Snapshot from before the restore with
 * one from after, since a refusal must change nothing.
 */
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "GridModelFixture.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/LogLines.h"
#include "engine/storage/UnreadableFile.h"
#include "engine/storage/WriteFault.h"

using namespace modeltest;
using numora::GridModel;

namespace {

// The saved-game text of the tutorial board with a score of 1234, and the same text as it stands
// inside the file (quotes and the final line feed escaped).
const std::string kTutorialSaveData =
    R"({"cellsIds":[1,6,11,16,21,2,7,12,17,22,3,8,13,18,23,4,9,14,19,24,5,10,15,20,25],)"
    R"("cellsNumbers":[1,1,1,1,1,1,1,2,1,2,1,1,2,3,4,1,1,2,1,2,1,1,1,1,1],"score":1234})"
    "\n";
// The ids run column by column from the bottom up: 1, 6, 11, 16, 21 is column 0. The number at the
// same index belongs to the same cell: index 7 holds id 12 and the number 2, the cell (1, 2).
const std::string kTutorialSaveDataEscaped =
    R"({\"cellsIds\":[1,6,11,16,21,2,7,12,17,22,3,8,13,18,23,4,9,14,19,24,5,10,15,20,25],)"
    R"(\"cellsNumbers\":[1,1,1,1,1,1,1,2,1,2,1,1,2,3,4,1,1,2,1,2,1,1,1,1,1],\"score\":1234}\n)";

// The salt goes before the text here, whereas the records put it after the value. The hash covers
// the text before escaping, its final line feed included.
std::string hashOf(const std::string& saveData) {
    return GridModel::getSHA1(std::string(NUMORA_SALT_SAVED_GAME) + saveData);
}

// Only quotes, backslashes and line feeds are escaped. Other characters pass as they are, so a
// caller that wants a NUL in the JSON has to spell it out.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

// A file as save() would write it, for any saved-game text, so that the checks after the hash
// can be reached.
std::string signedFile(const std::string& saveData) {
    return "{\"hash\":\"" + hashOf(saveData) + "\",\"savedata\":\"" + escaped(saveData) + "\"}\n";
}

// The lists are pasted in as given, so a case can slip in true, null or 1.0. Entry i of both lists
// belongs to column i / 5 and row i % 5: entry 7 is the cell (1, 2).
std::string boardText(const std::string& ids, const std::string& numbers, const std::string& score = "7") {
    return "{\"cellsIds\":[" + ids + "],\"cellsNumbers\":[" + numbers + "],\"score\":" + score + "}\n";
}

// Commas go only between the items, so "0," + repeated("1", 24) makes a list of 25 entries.
std::string repeated(const std::string& item, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += (i ? "," : "") + item;
    return out;
}

// Read column by column, this list puts id 5 at (0, 4) and id 10 at (1, 4), unlike the row-by-row
// ids of a new game.
std::string idsOneTo25() {
    std::string out;
    for (int i = 1; i <= 25; ++i) out += (i > 1 ? "," : "") + std::to_string(i);
    return out;
}

// The state a restore could change, compared field by field. snapshot() fills it by position, so
// both orders have to stay alike: two of the four ints could be swapped without a compile error.
struct Snapshot {
    GridModel::IdGrid grid;
    engine::ValueMapIntKey numbers;
    int lastCellId, higher, score, record;
    bool operator==(const Snapshot&) const = default;
};

}  // namespace

class GridModelSaveTest : public GridModelTest {
  protected:
    std::string savePath() const { return sandbox.writablePath() + "savedata.json"; }
    // Writes past the model, which gets no notice that the file has changed. The hand-over tests
    // rely on that.
    void writeSaveFile(const std::string& text) {
        engine::FileUtils::shared().writeStringToFile(text, savePath());
    }
    std::string readSaveFile() const { return engine::FileUtils::shared().getStringFromFile(savePath()); }
    // The copies of damaged saved games kept beside the file, by content.
    std::vector<std::string> keptCopies() const { return keptSavedGames(sandbox.writablePath()); }
    Snapshot snapshot() {
        return {model.getIdGrid(),           model.getCellNumbers(),  model.getLastCellId(),
                model.getHigherCellNumber(), model.getCurrentScore(), model.getHighestNumberEverReached()};
    }
};

TEST_F(GridModelSaveTest, SavedFileIsExactlyTheHashAndTheEscapedText) {
    model.createTutorial();
    model.setCurrentScore(1234);
    model.save();
    const std::string expected = "{\"hash\":\"" + hashOf(kTutorialSaveData) + "\",\"savedata\":\"" +
                                 kTutorialSaveDataEscaped + "\"}\n";
    EXPECT_EQ(readSaveFile(), expected);
    EXPECT_EQ(hashOf(kTutorialSaveData).size(), 40u);
    EXPECT_EQ(engine::FileUtils::shared().removeStaleTemporaries(sandbox.writablePath()),
              0);  // none left behind
}

TEST_F(GridModelSaveTest, RestoreReproducesTheSavedGame) {
    engine::Random::shared().seed(7);
    model.createNewGame();
    model.cellSelected(at(2, 2), false);
    model.executeJobs();
    model.setCurrentScore(4321);
    const Snapshot saved = snapshot();
    model.save();

    model.createTutorial();
    ASSERT_TRUE(model.restoreGameFromSaveDataIfPresent());
    // The saved text holds only ids, numbers and the score. The last id and the higher number are
    // worked out again during the restore, so equal snapshots check that step too.
    EXPECT_EQ(snapshot(), saved);
    // A restore reads the file again each time.
    model.resetModel();
    ASSERT_TRUE(model.restoreGameFromSaveDataIfPresent());
    EXPECT_EQ(snapshot(), saved);
    // New tiles continue after the largest saved id.
    model.deleteCells({model.getCellIdForPosition(at(0, 4))});
    // Fixes the random draw for the one tile that enters the gap at the top of column 0.
    engine::Random::shared().script({0});
    model.generateNewRowIfNeeded();
    EXPECT_EQ(model.getCellIdForPosition(at(0, 4)), saved.lastCellId + 1);
}

TEST_F(GridModelSaveTest, RestoreTakesIdsNumbersAndRecordFromAnyIntactFile) {
    // Column-major ids with holes in the numbering, the largest number 9, one empty cell.
    std::string ids = "0,40,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25";
    std::string numbers = "0,9,1," + repeated("2", 22);
    writeSaveFile(signedFile(boardText(ids, numbers, "55")));
    ASSERT_TRUE(model.restoreGameFromSaveDataIfPresent());
    EXPECT_EQ(column(0), (std::vector<int>{0, 40, 3, 4, 5}));
    EXPECT_EQ(model.getNumberForCellId(40), 9);
    EXPECT_EQ(model.getCellNumbers().count(0), 0u);
    // The largest id counts, not the number of tiles: there are 24 tiles here, but going on from
    // 24 could hand out an id that is already on the board.
    EXPECT_EQ(model.getLastCellId(), 40);
    EXPECT_EQ(model.getHigherCellNumber(), 9);
    // The restored 9 also raises the record, which stood at 0.
    EXPECT_EQ(model.getHighestNumberEverReached(), 9);
    EXPECT_EQ(model.getCurrentScore(), 55);

    // All empty: the higher number still starts at 1.
    writeSaveFile(signedFile(boardText(repeated("0", 25), repeated("0", 25))));
    ASSERT_TRUE(model.restoreGameFromSaveDataIfPresent());
    EXPECT_EQ(model.getHigherCellNumber(), 1);
    EXPECT_EQ(model.getLastCellId(), 0);
    EXPECT_TRUE(model.getCellNumbers().empty());
}

TEST_F(GridModelSaveTest, ClearSaveLeavesAnEmptyFileThatRestoresNothing) {
    model.createTutorial();
    model.save();
    model.clearSave();
    EXPECT_TRUE(engine::FileUtils::shared().isFileExist(savePath()));
    EXPECT_EQ(readSaveFile(), "");
    model.setCurrentScore(3);
    const Snapshot before = snapshot();
    EXPECT_FALSE(model.restoreGameFromSaveDataIfPresent());
    EXPECT_EQ(snapshot(), before);
}

TEST_F(GridModelSaveTest, InterruptedSaveKeepsThePreviousGame) {
    model.createTutorial();
    model.setCurrentScore(1234);
    model.save();
    const std::string previous = readSaveFile();

    model.createNewGame();
    // With this hook answering false a write ends before the old file is replaced. It sits in the
    // shared FileUtils, so it has to be taken off again, or the writes of later tests would fail
    // as well.
    engine::FileUtils::shared().setAtomicWriteHookForTesting([](const std::string&) { return false; });
    model.save();
    model.clearSave();
    engine::FileUtils::shared().setAtomicWriteHookForTesting(nullptr);
    EXPECT_EQ(readSaveFile(), previous);
    ASSERT_TRUE(model.restoreGameFromSaveDataIfPresent());
    EXPECT_EQ(model.getCurrentScore(), 1234);
}

TEST_F(GridModelSaveTest, DamagedFilesAreIgnoredAndChangeNothing) {
    const std::string good = signedFile(kTutorialSaveData);
    std::string tampered = good;
    // The first "3,4,1" lies in the number list, as the id list has no such run. Turning its 4
    // into a 5 keeps the JSON and the board well formed, so only the hash can tell.
    tampered.replace(tampered.find("3,4,1"), 5, "3,5,1");  // one number of "cellsNumbers"
    std::string lowerCaseHash = good;
    // The opening {"hash":" takes 9 characters, so the 40 hash digits stand at indexes 9 to 48.
    for (size_t i = 9; i < 49; ++i) lowerCaseHash[i] = static_cast<char>(std::tolower(lowerCaseHash[i]));
    const std::string hash = hashOf(kTutorialSaveData);

    // The empty savedata carries the right hash, that of the salt alone, so the emptiness itself
    // has to be refused. The 100000 open brackets need a parser that gives up on the depth instead
    // of running out of stack.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"not JSON", "savedata"},
        {"an opening brace", "{"},
        {"a bare number", "42"},
        {"an array", "[\"" + hash + "\"]"},
        {"an empty object", "{}"},
        {"no savedata", "{\"hash\":\"" + hash + "\"}"},
        {"savedata a number", "{\"hash\":\"" + hash + "\",\"savedata\":12}"},
        {"savedata an object", "{\"hash\":\"" + hash + "\",\"savedata\":{\"score\":1}}"},
        {"savedata empty",
         "{\"hash\":\"" + GridModel::getSHA1(NUMORA_SALT_SAVED_GAME) + "\",\"savedata\":\"\"}"},
        {"no hash", "{\"savedata\":\"" + kTutorialSaveDataEscaped + "\"}"},
        {"hash a number", "{\"hash\":1,\"savedata\":\"" + kTutorialSaveDataEscaped + "\"}"},
        {"hash without the salt", "{\"hash\":\"" + GridModel::getSHA1(kTutorialSaveData) +
                                      "\",\"savedata\":\"" + kTutorialSaveDataEscaped + "\"}"},
        {"hash in lower case", lowerCaseHash},
        {"savedata edited", tampered},
        {"deeply nested", std::string(100000, '[')},
    };
    model.createTutorial();
    model.setCurrentScore(9);
    // Restoring the tutorial board would lift the record from 2 to 4, so even that trace of a
    // half-done restore would show in the snapshot.
    model.setHighestNumberEverReached(2);
    const Snapshot before = snapshot();

    EXPECT_FALSE(model.restoreGameFromSaveDataIfPresent()) << "no file";
    for (const auto& c : cases) {
        writeSaveFile(c.text);
        EXPECT_FALSE(model.restoreGameFromSaveDataIfPresent()) << c.what;
        EXPECT_EQ(snapshot(), before) << c.what;
        EXPECT_EQ(readSaveFile(), c.text) << c.what;  // left in place
    }
    writeSaveFile(good);
    EXPECT_TRUE(model.restoreGameFromSaveDataIfPresent());
}

// Texts that carry a correct hash but do not describe a 5 x 5 board.
TEST_F(GridModelSaveTest, IntactHashOverABadBoardIsRejected) {
    const std::string ids = idsOneTo25();
    const std::string ones = repeated("1", 25);
    // Cutting the id list after its first comma leaves ids 2 to 25, so a new first entry keeps the
    // count at 25 and the case fails for that entry alone. A leading "2," thus repeats an id
    // without making the list too long.
    const struct {
        const char* what;
        std::string saveData;
    } cases[] = {
        {"not JSON", "not a board\n"},
        {"an array", "[1,2,3]\n"},
        {"no cellsIds", "{\"cellsNumbers\":[" + ones + "],\"score\":1}\n"},
        {"no cellsNumbers", "{\"cellsIds\":[" + ids + "],\"score\":1}\n"},
        {"cellsIds an object", "{\"cellsIds\":{\"0\":1},\"cellsNumbers\":[" + ones + "],\"score\":1}\n"},
        {"24 ids", boardText(ids.substr(0, ids.rfind(',')), ones)},
        {"26 numbers", boardText(ids, ones + ",1")},
        {"no entries", boardText("", "")},
        {"a real number", boardText(ids, "1.0," + repeated("1", 24))},
        {"a number as text", boardText(ids, "\"1\"," + repeated("1", 24))},
        {"a boolean id", boardText("true," + ids.substr(ids.find(',') + 1), ones)},
        {"an id beyond 32 bits", boardText("5000000000," + ids.substr(ids.find(',') + 1), ones)},
        {"a null number", boardText(ids, "null," + repeated("1", 24))},
        {"a nested array", boardText("[1]," + ids.substr(ids.find(',') + 1), ones)},
        {"an id twice", boardText("2," + ids.substr(ids.find(',') + 1), ones)},
        {"a negative id", boardText("-1," + ids.substr(ids.find(',') + 1), ones)},
        {"a negative number", boardText(ids, "-3," + repeated("1", 24))},
        {"a tile without a number", boardText(ids, "0," + repeated("1", 24))},
        {"an empty cell with a number", boardText("0," + ids.substr(ids.find(',') + 1), ones)},
        {"text after a NUL byte", boardText(ids, ones) + std::string(1, '\0') + "x"},
    };
    model.createTutorial();
    const Snapshot before = snapshot();
    for (const auto& c : cases) {
        std::string text = signedFile(c.saveData);
        if (c.saveData.find('\0') != std::string::npos) {
            // JSON spells the NUL as \u0000; the hash covers the text up to it.
            std::string head = c.saveData.substr(0, c.saveData.find('\0'));
            // Once parsed, the savedata is the head, a NUL and an x. getSHA1 stops at the NUL, so
            // the hash matches, and the text left over behind it is what has to be noticed.
            text = "{\"hash\":\"" + hashOf(head) + "\",\"savedata\":\"" + escaped(head) + "\\u0000x\"}\n";
        }
        writeSaveFile(text);
        EXPECT_FALSE(model.restoreGameFromSaveDataIfPresent()) << c.what;
        EXPECT_EQ(snapshot(), before) << c.what;
    }
    // The same builder with a good board is accepted, so the cases above fail for their own reason.
    writeSaveFile(signedFile(boardText(ids, ones)));
    EXPECT_TRUE(model.restoreGameFromSaveDataIfPresent());
}

// A signed file with values near the 32-bit limits: the model takes what it can continue without
// overflowing, refuses the rest, and whatever it then saves restores again.
TEST_F(GridModelSaveTest, SavedValuesNearTheLimitsNeverOverflow) {
    const std::string rest = idsOneTo25().substr(idsOneTo25().find(',') + 1);  // ids 2 to 25
    const std::string ones = repeated("1", 25);
    // Both limits lie below 2147483647, so limit + 1 can still be computed as an int. The score
    // has no such margin and is accepted at the 32-bit limit, because adding points stops there.
    const std::string maxId = std::to_string(GridModel::kMaxCellId);
    const std::string maxNumber = std::to_string(GridModel::kMaxCellNumber);
    const struct {
        const char* what;
        std::string saveData;
        bool restored;
    } cases[] = {
        {"the largest id", boardText(maxId + "," + rest, ones), true},
        {"one id more", boardText(std::to_string(GridModel::kMaxCellId + 1) + "," + rest, ones), false},
        {"the 32-bit limit as an id", boardText("2147483647," + rest, ones), false},
        {"the largest number", boardText(idsOneTo25(), maxNumber + "," + repeated("1", 24)), true},
        {"one number more",
         boardText(idsOneTo25(), std::to_string(GridModel::kMaxCellNumber + 1) + "," + repeated("1", 24)),
         false},
        {"the 32-bit limit as a number", boardText(idsOneTo25(), "2147483647," + repeated("1", 24)), false},
        {"the 32-bit limit as the score", boardText(idsOneTo25(), ones, "2147483647"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model.createTutorial();
        const Snapshot before = snapshot();
        writeSaveFile(signedFile(c.saveData));
        ASSERT_EQ(model.restoreGameFromSaveDataIfPresent(), c.restored);
        if (!c.restored) {
            EXPECT_EQ(snapshot(), before);
            continue;
        }
        // What the model took in has to pass its own checks when it is written and read again. The
        // reset empties the model in between, so the second restore has something to bring back.
        model.save();
        model.resetModel();
        ASSERT_TRUE(model.restoreGameFromSaveDataIfPresent()) << "a restored game saves and restores";
    }
}

TEST_F(GridModelSaveTest, AtTheLimitsNewTilesAndMergesStopShortOfOverflow) {
    const std::string rest = idsOneTo25().substr(idsOneTo25().find(',') + 1);
    // Cell (0, 0) holds the id one below the limit: one more tile may still enter, no second.
    writeSaveFile(
        signedFile(boardText(std::to_string(GridModel::kMaxCellId - 1) + "," + rest, repeated("1", 25))));
    ASSERT_TRUE(model.restoreGameFromSaveDataIfPresent());
    model.deleteCells({5, 10});  // two cells of the top row: (0, 4) and (1, 4)
    engine::Random::shared().script({0, 0});
    // The first new tile takes kMaxCellId; for the second no id is left and its cell stays empty.
    // The call still answers true because one tile entered, while the next call, which can add
    // none, answers false.
    EXPECT_TRUE(model.generateNewRowIfNeeded());
    EXPECT_EQ(model.getCellIdForPosition(at(0, 4)), GridModel::kMaxCellId);
    EXPECT_EQ(model.getCellIdForPosition(at(1, 4)), 0);
    EXPECT_EQ(model.getLastCellId(), GridModel::kMaxCellId);
    EXPECT_FALSE(model.generateNewRowIfNeeded());
    model.executeJobs();  // ends although the row stays open
    EXPECT_EQ(model.getLastCellId(), GridModel::kMaxCellId);

    // A tile at the largest number stays there when its group merges into it.
    writeSaveFile(signedFile(boardText(idsOneTo25(), std::to_string(GridModel::kMaxCellNumber) + "," +
                                                         std::to_string(GridModel::kMaxCellNumber) + "," +
                                                         repeated("1", 23))));
    ASSERT_TRUE(model.restoreGameFromSaveDataIfPresent());
    // Ids 1 and 2 lie at (0, 0) and (0, 1) and both carry the largest number, so they form a
    // group. Raising the touched tile by one, as a merge otherwise does, would pass the limit.
    model.cellSelected(at(0, 0), false);
    EXPECT_EQ(model.getNumberForCellId(model.getCellIdForPosition(at(0, 0))), GridModel::kMaxCellNumber);
}

TEST_F(GridModelSaveTest, SaveDataEndsWithAnEscapedLineFeed) {
    model.createTutorial();
    model.save();
    const std::string text = readSaveFile();
    // The inner line feed stands in the file as a backslash and an n and belongs to the hashed
    // text; the last one is a real line feed that ends the file.
    EXPECT_NE(text.find("}\\n\"}\n"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}

// A saved game that does not restore may still be one a player wants back: the next save or
// clear keeps it aside first. An empty file is no game, and one the game wrote itself is replaced.
TEST_F(GridModelSaveTest, AFileThatDoesNotRestoreIsKeptAsideBeforeItIsReplaced) {
    std::string tampered = signedFile(kTutorialSaveData);
    tampered.replace(tampered.find("3,4,1"), 5, "3,5,1");
    // The hash is right but the first tile has the number 0, so this text passes the hash check
    // and is refused as a board. It is kept aside all the same.
    const std::string forged = signedFile(boardText(idsOneTo25(), "0," + repeated("1", 24)));
    const std::string texts[] = {tampered, forged, "{", std::string(100000, '[')};
    for (const std::string& text : texts) {
        for (bool clearing : {false, true}) {
            SCOPED_TRACE(text.substr(0, 30) + (clearing ? " then clearSave" : " then save"));
            // Removes the save and the copies of the pass before, so that the counts below start
            // from none.
            for (const auto& entry : std::filesystem::directory_iterator(sandbox.writablePath()))
                std::filesystem::remove(entry.path());
            writeSaveFile(text);
            model.createTutorial();
            EXPECT_FALSE(model.restoreGameFromSaveDataIfPresent());
            clearing ? model.clearSave() : model.save();
            EXPECT_EQ(keptCopies(), std::vector<std::string>{text});
            EXPECT_EQ(model.getSaveFailure(), "");
            EXPECT_EQ(readSaveFile().empty(), clearing);
            // Only once: what is there now is the game's own.
            model.save();
            model.clearSave();
            EXPECT_EQ(keptCopies().size(), 1u);
        }
    }
    // Nothing to keep from an empty file, nor from a sound one being replaced.
    for (const auto& entry : std::filesystem::directory_iterator(sandbox.writablePath()))
        std::filesystem::remove(entry.path());
    writeSaveFile("");
    model.save();
    model.createNewGame();
    model.save();
    EXPECT_TRUE(keptCopies().empty());
    // Nor from a file no restore looked at first: a save reads what it replaces.
    writeSaveFile("{damaged");
    model.save();
    EXPECT_EQ(keptCopies(), std::vector<std::string>{"{damaged"});
}

TEST_F(GridModelSaveTest, AFileThatCannotBeReadIsNoGameAndIsNeverReplaced) {
    storagetest::LogLines log;
    model.createTutorial();
    model.setCurrentScore(1234);
    model.save();
    const std::string saved = readSaveFile();
    {
        // The save file cannot be read while this object lives. The block ends before the checks
        // that need to read the file again.
        storagetest::UnreadableFile unreadable(sandbox.writablePath(), savePath());
        model.createNewGame();
        const Snapshot before = snapshot();
        EXPECT_FALSE(model.restoreGameFromSaveDataIfPresent());  // no saved game...
        EXPECT_EQ(snapshot(), before);
        model.save();  // ...and the new game is not saved over it
        model.save();
        model.clearSave();
        EXPECT_NE(model.getSaveFailure().find("could not be read"), std::string::npos)
            << model.getSaveFailure();
    }
    // A restore, two saves and a clear ran inside the block, yet the log holds a single line.
    EXPECT_EQ(log.count("cannot read " + savePath()), 1);
    EXPECT_EQ(readSaveFile(), saved);
    EXPECT_TRUE(keptCopies().empty());
    ASSERT_TRUE(model.restoreGameFromSaveDataIfPresent());
    EXPECT_EQ(model.getCurrentScore(), 1234);
}

TEST_F(GridModelSaveTest, ASaveThatFailsIsOneWarningAndTheGameGoesOn) {
    storagetest::LogLines log;
    model.createTutorial();
    model.setCurrentScore(1234);
    model.save();
    const std::string saved = readSaveFile();
    {
        // While this object lives, writes fail as on a full disk. Five saves and a clear run under
        // it and together give one warning.
        storagetest::WriteFault full(ENOSPC);
        for (int move = 0; move < 5; ++move) {
            model.setCurrentScore(2000 + move);
            model.save();
        }
        EXPECT_NE(model.getSaveFailure().find("No space left on device"), std::string::npos)
            << model.getSaveFailure();
        model.clearSave();
    }
    EXPECT_EQ(log.count("cannot write " + savePath() + ": No space left on device; the game goes on"), 1);
    EXPECT_EQ(readSaveFile(), saved);
    // The model keeps the last score, 2000 + 4, although it never reached the disk. The next save
    // that works stores it and empties the failure text.
    EXPECT_EQ(model.getCurrentScore(), 2004);
    model.save();
    EXPECT_EQ(model.getSaveFailure(), "");
    model.resetModel();
    ASSERT_TRUE(model.restoreGameFromSaveDataIfPresent());
    EXPECT_EQ(model.getCurrentScore(), 2004);
}

TEST_F(GridModelSaveTest, AFileOverTheLimitIsNoGameAndIsSetAsideWhole) {
    storagetest::LogLines log;
    // The signed text is sound and JSON allows spaces after it, so only the size speaks against
    // this file: the padding alone fills the limit and the text goes beyond it.
    const std::string big =
        signedFile(kTutorialSaveData) + std::string(engine::FileUtils::kRecordFileLimit, ' ');
    writeSaveFile(big);
    model.createNewGame();
    const Snapshot before = snapshot();
    EXPECT_FALSE(model.restoreGameFromSaveDataIfPresent());
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(log.count("larger than the 1 MiB a record file may hold"), 1);
    model.save();
    EXPECT_EQ(keptCopies(), std::vector<std::string>{big});
    model.resetModel();
    ASSERT_TRUE(model.restoreGameFromSaveDataIfPresent());
    EXPECT_EQ(snapshot(), before);
}

// The launch restores the game, then starts it with a restore of its own: handed over, that second
// restore is the game just read, and the file is not read again.
TEST_F(GridModelSaveTest, AGameHandedOverIsStartedWithoutReadingTheFileAgain) {
    model.createTutorial();
    model.setCurrentScore(1234);
    model.save();
    ASSERT_TRUE(model.restoreGameFromSaveDataIfPresent());
    const Snapshot restored = snapshot();
    model.handOverRestoredGame();
    writeSaveFile("{damaged");  // what a second read would find
    // The file now holds damaged text, so a true here can only come from the hand-over.
    EXPECT_TRUE(model.restoreGameFromSaveDataIfPresent());
    EXPECT_EQ(snapshot(), restored);
    // Once only: the next restore reads the file.
    EXPECT_FALSE(model.restoreGameFromSaveDataIfPresent());
    EXPECT_EQ(snapshot(), restored);
}

// The file is damaged after the step in between, so a false from the last restore means that the
// file was read and the hand-over had ended. The first case hands nothing over, which shows that a
// restore alone does not spare the next one its read.
TEST_F(GridModelSaveTest, AHandOverEndsWhenTheGameOrTheFileChanges) {
    const struct {
        const char* what;
        bool handedOver;
        std::function<void(GridModel&)> between;
    } cases[] = {
        {"a restore without a hand-over", false, [](GridModel&) {}},
        {"a merge", true, [](GridModel& m) { m.cellSelected(at(0, 0), false); }},
        {"a new score", true, [](GridModel& m) { m.setCurrentScore(1); }},
        {"a save", true, [](GridModel& m) { m.save(); }},
        {"a clear", true, [](GridModel& m) { m.clearSave(); }},
        {"a reset", true, [](GridModel& m) { m.resetModel(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model.createTutorial();
        // Replaces the damaged text left by the pass before; without it the restore below would
        // fail.
        model.save();
        ASSERT_TRUE(model.restoreGameFromSaveDataIfPresent());
        if (c.handedOver) model.handOverRestoredGame();
        c.between(model);
        writeSaveFile("{damaged");
        EXPECT_FALSE(model.restoreGameFromSaveDataIfPresent());
    }
}
