#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/Value.h"
#include "model/Board.h"
#include "model/SavedGame.h"

namespace numora {

// The whole state of the game in progress: the board (the id of the tile on each cell, the number
// of each tile and the id counter), the score and the highest number on the board. One instance
// for the whole run. The rules are the board's (Board), the records GameRecords' and the file
// SavedGame's; the model keeps the order in which the game applies them.
//
// Positions are (x, y) with x the column from the left and y the row from the bottom; new tiles
// enter in row 4 and fall towards row 0. Id 0 is an empty cell.
class GridModel : public engine::Ref {
  public:
    using IdRow = std::vector<int32_t>;
    using IdGrid = std::vector<IdRow>;

    static constexpr int kColumns = Board::kColumns;
    static constexpr int kRows = Board::kRows;
    static constexpr int kTopRow = Board::kTopRow;
    static constexpr const char* kSaveFileName = SavedGame::kFileName;
    // Limits that keep the model's 32-bit arithmetic from overflowing. A real game stays far below
    // them (a move hands out at most 24 new ids, and a number rises by one per merge), so only a
    // forged saved game comes near: the restore refuses ids and numbers above them, no new tile is
    // made once the ids reach kMaxCellId, a merge leaves a tile of kMaxCellNumber as it is, and the
    // score stops at the largest 32-bit integer.
    static constexpr int32_t kMaxCellId = Board::kMaxCellId;
    static constexpr int32_t kMaxCellNumber = Board::kMaxCellNumber;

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
    // The game just restored stands in for the file at the next restore, which then reads
    // nothing: the launch restores a game and starts that same game without reading it twice.
    // Only while the model still holds that game untouched; a save, a clear or a reset ends it.
    void handOverRestoredGame();
    // Why the last save() or clearSave() did not reach the disk; empty when it did.
    const std::string& getSaveFailure() const { return savedGame.failure(); }

    // Read-only views for tests, diagnostics and the bot.
    int32_t getLastCellId() const { return board.lastId(); }
    engine::ValueMapIntKey getCellNumbers() const;
    const Board& getBoard() const { return board; }

  private:
    GridModel();

    // Raises the higher number to `number` if it is larger, and the stored record with it.
    void raiseHigherCellNumber(int32_t number);

    // The game the last restore put on the model, for handOverRestoredGame().
    struct RestoredGame {
        Board board;
        int32_t score = 0;
        int32_t higherNumber = 0;
    };

    int32_t higherCellNumber;
    int32_t currentScore;
    Board board;
    std::vector<int32_t> connectedCellIds;
    SavedGame savedGame;
    std::optional<RestoredGame> restoredGame;
    bool restoredGameHandedOver = false;
};

}  // namespace numora
