#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/Value.h"
#include "engine/storage/RecordFile.h"

namespace numora {

// The whole state of the 5 x 5 board: the id of the tile on each cell, the number of each tile,
// the score, the highest number on the board and the id counter. One instance for the whole run.
//
// Positions are (x, y) with x the column from the left and y the row from the bottom; new tiles
// enter in row 4 and fall towards row 0. Id 0 is an empty cell.
class GridModel : public engine::Ref {
  public:
    using IdRow = std::vector<int32_t>;
    using IdGrid = std::vector<IdRow>;

    static constexpr int kColumns = 5;
    static constexpr int kRows = 5;
    static constexpr int kTopRow = kRows - 1;
    static constexpr const char* kSaveFileName = "savedata.json";
    // Limits that keep the model's 32-bit arithmetic from overflowing. A real game stays far below
    // them (a move hands out at most 24 new ids, and a number rises by one per merge), so only a
    // forged saved game comes near: the restore refuses ids and numbers above them, no new tile is
    // made once the ids reach kMaxCellId, a merge leaves a tile of kMaxCellNumber as it is, and the
    // score stops at the largest 32-bit integer.
    static constexpr int32_t kMaxCellId = 1'000'000'000;
    static constexpr int32_t kMaxCellNumber = 1'000;

    static GridModel* getInstance();
    bool init();

    ~GridModel() override;
    virtual int32_t getHigherCellNumber();
    virtual void setHigherCellNumber(int32_t number);
    virtual int32_t getCurrentScore();
    virtual void setCurrentScore(int32_t score);

    // [SECTION] Cells and ids. Rows, columns and the grid are returned as copies. Positions
    // outside the board read as the empty cell and are never written.
    IdGrid getIdGrid() const;
    IdRow getIdGridRowForYIndex(int y) const;
    void setIdGridRowForYIndex(int y, IdRow row);
    IdRow getIdGridColumnForXIndex(int x) const;
    void setIdGridColumnForXIndex(int x, IdRow column);
    int32_t getCellIdForPosition(engine::Vec2 position) const;
    void setCellIdForPosition(engine::Vec2 position, int32_t id);
    // Column by column from the left, bottom to top; (-1, -1) when no cell holds the id.
    engine::Vec2 getPositionForCellId(int32_t id) const;
    int32_t getNumberForCellId(int32_t id) const;
    // 0 removes the id's entry.
    void setNumberForCellId(int32_t id, int32_t number);
    std::string getIdGridDescription() const;

    // [SECTION] Group search and merge.
    // Ids of the group at the position in claim order, the starting id first: each cell claims
    // all its unclaimed equal neighbours (above, below, left, right) before the search descends
    // into them. With the tutorial flag only ids inside the tutorial area are kept.
    std::vector<int32_t> getConnectedCellsForStartingPosition(engine::Vec2 position, bool tutorial,
                                                              bool restart);
    std::vector<int32_t> getConnectedCellsIdsToConsiderInTutorialFromConnectedCells(std::vector<int32_t> ids);
    // Raises the tile at the position by one and removes the rest of its group.
    void cellSelected(engine::Vec2 position, bool tutorial);
    void deleteCells(std::vector<int32_t> ids);

    // [SECTION] Gravity and refill.
    // Lets every stack above a hole fall by one row. True if a tile moved.
    bool updateCellsForGravity(bool wholeBoard);
    // Fills the empty cells of the top row with new tiles, ids handed out left to right; a cell
    // stays empty once the ids have reached kMaxCellId.
    bool generateNewRowIfNeeded();
    // A weighted random number for a new tile; the weights depend on the higher number only.
    int32_t generateNumberForColumn(int column);
    // Refill and gravity until the board is full.
    void executeJobs();
    // Lowest empty row of each column, -1 for a full column.
    std::vector<int> getLowestZeroesYIndexes() const;

    // [SECTION] Game progress.
    void resetModel();
    void createNewGame();
    void createTutorial();
    bool isAnyMoveAvailable();
    // Saturates at the 32-bit limits instead of overflowing.
    void addScoreToCurrentScore(int32_t points);

    // [SECTION] Hashes.
    // 40 upper-case hex digits; the text ends at its first NUL byte.
    static std::string getSHA1(const std::string& text);
    static std::string getHashForIntWithKey(int32_t value, const std::string& key);
    static std::string getHashForKeyValue(const std::string& key, const std::string& value);

    // [SECTION] Records, kept in the settings store next to a salted hash; a record whose hash
    // does not match reads as 0.
    void setBestScore(int32_t score);
    int32_t getBestScore();
    void setHighestNumberEverReached(int32_t number);
    int32_t getHighestNumberEverReached();

    // [SECTION] Saved game in "savedata.json", a record file (RecordFile): before save() or
    // clearSave() replaces it, a file that is there but does not restore is kept aside as
    // "savedata.json.damaged-<date>-<time>", and one that cannot be read is not written over.
    // A write that fails is one warning line (the game goes on without it) and is told by
    // getSaveFailure().
    void save();
    void clearSave();
    // Loads the saved game if the file is there and intact; otherwise returns false and leaves
    // the model (and the records) as they were.
    bool restoreGameFromSaveDataIfPresent();
    // Why the last save() or clearSave() did not reach the disk; empty when it did.
    const std::string& getSaveFailure() const { return saveFile.failure(); }

    // Read-only views for tests and diagnostics.
    int32_t getLastCellId() const { return lastCellId; }
    const engine::ValueMapIntKey& getCellNumbers() const { return cellNumbers; }

  private:
    GridModel();

    static bool isOnBoard(engine::Vec2 position);
    static bool isInTutorialArea(engine::Vec2 position);
    void claimNeighbours(int x, int y, int32_t number);
    // Raises the higher number to `number` if it is larger, and the stored record with it.
    void raiseHigherCellNumber(int32_t number);
    // Reads the saved-game file (recording what it found, so that a damaged one is kept before it
    // is replaced) and checks it; the model is not touched. True with the game when it restores.
    bool readSaveFile(std::vector<int32_t>& ids, std::vector<int32_t>& numbers, int32_t& score);
    // save() and clearSave(): replaces the file's content, unless what is there must be kept.
    void writeSaveFile(const std::string& text);

    int32_t higherCellNumber;
    int32_t currentScore;
    IdGrid idGrid;
    std::vector<int32_t> connectedCellIds;
    engine::ValueMapIntKey cellNumbers;
    int32_t lastCellId;
    engine::RecordFile saveFile{"model", "the game goes on, but will not resume from here after a restart"};
};

}  // namespace numora
