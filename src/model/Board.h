#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/base/Geometry.h"

namespace numora {

// The 5 x 5 board as a plain value: the id of the tile on each cell, the number of each tile and
// the id counter, with the game's rules as its operations. The model holds the board the player
// plays; the bot weighs its moves on copies. Nothing here touches the records, the score or the
// random source: the caller hands in what a rule needs.
//
// Positions are (x, y) with x the column from the left and y the row from the bottom; new tiles
// enter in row 4 and fall towards row 0. Id 0 is an empty cell and has no number.
class Board {
  public:
    static constexpr int kColumns = 5;
    static constexpr int kRows = 5;
    static constexpr int kTopRow = kRows - 1;
    static constexpr int kCells = kColumns * kRows;
    // Limits that keep 32-bit arithmetic from overflowing (see GridModel).
    static constexpr int32_t kMaxCellId = 1'000'000'000;
    static constexpr int32_t kMaxCellNumber = 1'000;

    // [y][x], bottom row first.
    using Ids = std::array<std::array<int32_t, kColumns>, kRows>;
    using Numbers = std::array<std::array<int32_t, kColumns>, kRows>;
    // The number of a new tile for its column.
    using NumberDraw = std::function<int32_t(int column)>;

    // The empty board.
    Board();
    // Ids laid out as on a new game (5·y + x + 1) on the cells with a number; a 0 leaves the cell
    // empty. The id counter is the largest id placed.
    static Board withNumbers(const Numbers& numbers);

    // [SECTION] Cells. Indices come from truncating each component, so (-0.5, 4.9) names (0, 4);
    // positions off the board read as the empty cell and are never written.
    static bool isOnBoard(engine::Vec2 position);
    // Columns 1 to 3 of the two bottom rows: the only cells the tutorial lets the player use.
    static bool isInTutorialArea(engine::Vec2 position);
    static engine::Vec2 positionOf(int x, int y);

    int32_t idAt(int x, int y) const;
    int32_t idAt(engine::Vec2 position) const;
    void setIdAt(int x, int y, int32_t id);
    void setIdAt(engine::Vec2 position, int32_t id);
    // Column by column from the left, bottom to top; (-1, -1) when no cell holds the id.
    engine::Vec2 positionOfId(int32_t id) const;
    // 0 for an id without a number (id 0 included).
    int32_t numberOf(int32_t id) const;
    int32_t numberAt(int x, int y) const;
    // 0 removes the id's number.
    void setNumber(int32_t id, int32_t number);
    // (id, number) of every id that has a number, in the order they were given one.
    std::vector<std::pair<int32_t, int32_t>> numbers() const;
    size_t numberCount() const { return static_cast<size_t>(liveEntries_) + moreEntries_.size(); }
    // The numbers of the cells, 0 for an empty one.
    Numbers numberGrid() const { return cellNumbers_; }
    const Numbers& cellNumbers() const { return cellNumbers_; }
    // The largest number on a cell, 0 on an empty board.
    int32_t highestNumber() const;

    int32_t lastId() const { return lastId_; }
    void setLastId(int32_t id) { lastId_ = id; }

    // [SECTION] Group search and merge.
    // The group of the cell at the position, extending `claimed` (emptied first with `restart`):
    // each cell claims all its unclaimed equal neighbours (above, below, left, right) before the
    // search descends into them, so the ids come in claim order, the starting id first. With
    // `tutorial` only the ids inside the tutorial area are returned. Off the board: the lone id 0,
    // and `claimed` is left as it was.
    std::vector<int32_t> group(engine::Vec2 position, bool tutorial, bool restart,
                               std::vector<int32_t>& claimed) const;
    // A fresh search.
    std::vector<int32_t> group(engine::Vec2 position, bool tutorial) const;
    // The ids of a fresh search, held without the heap: it claims each cell at most once.
    struct GroupIds {
        std::array<int32_t, kCells> ids{};
        int size = 0;
        const int32_t* begin() const { return ids.data(); }
        const int32_t* end() const { return ids.data() + size; }
        bool contains(int32_t id) const;
        void push_back(int32_t id) { ids[static_cast<size_t>(size++)] = id; }
    };
    // A fresh search from the cell (x, y) of the board, the whole group (no tutorial area).
    void group(int x, int y, GroupIds& out) const;
    // The ids that stand inside the tutorial area, in the order given.
    std::vector<int32_t> inTutorialArea(const std::vector<int32_t>& ids) const;
    // Merges `group`, as searched from the position (so the tile there comes first when it is in
    // it), into that tile: the rest of the group goes, the tile rises by one (a tile of
    // kMaxCellNumber stays as it is). Returns the tile's new number.
    int32_t merge(engine::Vec2 position, const std::vector<int32_t>& group);
    int32_t merge(engine::Vec2 position, const int32_t* group, size_t count);
    // Empties the cells of the ids and forgets their numbers.
    void deleteCells(const std::vector<int32_t>& ids);
    void deleteCells(const int32_t* ids, size_t count);

    // [SECTION] Gravity and refill.
    // Lets every stack above a hole fall by one row; with `wholeBoard` false the top row stays.
    // True if a tile moved.
    bool fallOneRow(bool wholeBoard);
    // Lets the tiles fall until none can: fallOneRow(true) until it is false, column by column
    // (each column falls on its own). True if a tile moved.
    bool settle();
    // Fills the empty cells of the top row with new tiles, ids handed out and numbers drawn left
    // to right; a cell stays empty once the ids have reached kMaxCellId. True if a tile was made.
    bool refillTopRow(const NumberDraw& draw);
    // The number of a new tile from a uniform 32-bit random value, weighted by the highest number
    // on the board.
    static int32_t numberForDraw(uint32_t random, int32_t higherNumber);
    // Lowest empty row of each column, -1 for a full column.
    std::vector<int> lowestEmptyRows() const;

    // [SECTION] Moves.
    // True if some cell has an equal neighbour; `claimed` is left holding the last group searched.
    bool hasMove(std::vector<int32_t>& claimed) const;
    bool hasMove() const;

    // Same ids on the same cells, the same numbers and the same id counter.
    bool operator==(const Board& other) const;

  private:
    template <typename Claimed>
    void claimNeighbours(int x, int y, int32_t number, Claimed& claimed) const;
    // The fall of one step in column x, over rows 0 to rowsHandled.
    bool fallColumnOneRow(int x, int rowsHandled);
    // The number of the id on a cell, without a lookup for a tile.
    int32_t numberOfIdAt(int x, int y) const;
    // Index of the id in the numbers, in their order; -1 when it has none.
    int findEntry(int32_t id) const;
    void eraseEntry(int index);
    void appendEntry(int32_t id, int32_t number);

    Ids ids_{};
    // The numbers by id, in the order they were given, the first kCells in place so that a copy
    // of the board (the bot makes thousands a move) needs no heap; only a board set up by hand
    // with numbers for ids off the board can need more, and those come after the ones in place.
    // A number cleared in place leaves a gap (number 0) until the places are needed again.
    std::array<int32_t, kCells> entryIds_{};
    std::array<int32_t, kCells> entryNumbers_{};
    int32_t entryCount_ = 0;  // places used, gaps included
    int32_t liveEntries_ = 0;
    std::vector<std::pair<int32_t, int32_t>> moreEntries_;
    // The number of the id on each cell, kept in step with ids_ and numbers_: the rules read a
    // cell's number far more often than they change one.
    Numbers cellNumbers_{};
    int32_t lastId_ = 0;
    // No id stands on two cells, as in every game (the rules never put one twice); a board set
    // up by hand that does is handled cell by cell.
    bool uniqueIds_ = true;
    bool isOnSomeCell(int32_t id) const;
};

}  // namespace numora
