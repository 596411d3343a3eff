#include "model/Board.h"

#include <algorithm>
#include <span>
#include <utility>

namespace numora {

using engine::Vec2;

namespace {

// Percentages of 1, 2, 3, ... for a new tile, by the highest number on the board.
struct WeightTable {
    int count;
    int weights[9];
};
constexpr WeightTable kDefaultWeights = {3, {50, 30, 20}};
constexpr WeightTable kWeightsByHigherNumber[] = {
    /* 4 */ {3, {50, 30, 20}},
    /* 5 */ {3, {50, 30, 20}},
    /* 6 */ {4, {48, 28, 16, 8}},
    /* 7 */ {5, {46, 26, 14, 8, 6}},
    /* 8 */ {6, {44, 24, 13, 8, 6, 5}},
    /* 9 */ {7, {42, 23, 12, 8, 6, 5, 4}},
    /* 10 */ {8, {41, 22, 11, 8, 6, 5, 4, 3}},
    /* 11 */ {9, {40, 21, 11, 8, 6, 5, 4, 3, 2}},
};

const Vec2 kNoPosition(-1.0f, -1.0f);

bool onCells(int x, int y) { return x >= 0 && x < Board::kColumns && y >= 0 && y < Board::kRows; }

}  // namespace

Board::Board() = default;

Board Board::withNumbers(const Numbers& numbers) {
    Board board;
    for (int y = 0; y < kRows; ++y) {
        for (int x = 0; x < kColumns; ++x) {
            const int32_t number = numbers[static_cast<size_t>(y)][static_cast<size_t>(x)];
            if (number == 0) continue;
            const int32_t id = kColumns * y + x + 1;
            board.setIdAt(x, y, id);
            board.setNumber(id, number);
            board.lastId_ = std::max(board.lastId_, id);
        }
    }
    return board;
}

// [SECTION] Cells

bool Board::isOnBoard(Vec2 position) {
    // NaN fails every comparison and is off the board.
    return position.x > -1.0f && position.x < static_cast<float>(kColumns) && position.y > -1.0f &&
           position.y < static_cast<float>(kRows);
}

bool Board::isInTutorialArea(Vec2 position) {
    return position.x > 0.0f && position.x < 4.0f && position.y >= 0.0f && position.y < 2.0f;
}

Vec2 Board::positionOf(int x, int y) { return Vec2(static_cast<float>(x), static_cast<float>(y)); }

int32_t Board::idAt(int x, int y) const {
    return onCells(x, y) ? ids_[static_cast<size_t>(y)][static_cast<size_t>(x)] : 0;
}

int32_t Board::idAt(Vec2 position) const {
    if (!isOnBoard(position)) return 0;
    return ids_[static_cast<unsigned>(position.y)][static_cast<unsigned>(position.x)];
}

bool Board::isOnSomeCell(int32_t id) const {
    for (const auto& row : ids_) {
        for (const int32_t cell : row) {
            if (cell == id) return true;
        }
    }
    return false;
}

void Board::setIdAt(int x, int y, int32_t id) {
    if (!onCells(x, y)) return;
    if (uniqueIds_ && id != 0 && ids_[static_cast<size_t>(y)][static_cast<size_t>(x)] != id && isOnSomeCell(id))
        uniqueIds_ = false;
    ids_[static_cast<size_t>(y)][static_cast<size_t>(x)] = id;
    cellNumbers_[static_cast<size_t>(y)][static_cast<size_t>(x)] = numberOf(id);
}

void Board::setIdAt(Vec2 position, int32_t id) {
    if (!isOnBoard(position)) return;
    setIdAt(static_cast<int>(static_cast<unsigned>(position.x)),
            static_cast<int>(static_cast<unsigned>(position.y)), id);
}

Vec2 Board::positionOfId(int32_t id) const {
    for (int x = 0; x < kColumns; ++x) {
        for (int y = 0; y < kRows; ++y) {
            if (ids_[static_cast<size_t>(y)][static_cast<size_t>(x)] == id) return positionOf(x, y);
        }
    }
    return kNoPosition;
}

int Board::findEntry(int32_t id) const {
    for (int i = 0; i < entryCount_; ++i) {
        if (entryIds_[static_cast<size_t>(i)] == id && entryNumbers_[static_cast<size_t>(i)] != 0) return i;
    }
    for (size_t i = 0; i < moreEntries_.size(); ++i) {
        if (moreEntries_[i].first == id) return entryCount_ + static_cast<int>(i);
    }
    return -1;
}

void Board::eraseEntry(int index) {
    if (index >= entryCount_) {
        moreEntries_.erase(moreEntries_.begin() + (index - entryCount_));
        return;
    }
    entryNumbers_[static_cast<size_t>(index)] = 0;
    --liveEntries_;
}

void Board::appendEntry(int32_t id, int32_t number) {
    // After the ones beyond the places if there are any, so that the order holds.
    if (moreEntries_.empty() && entryCount_ == kCells && liveEntries_ < kCells) {
        int kept = 0;
        for (int i = 0; i < entryCount_; ++i) {
            if (entryNumbers_[static_cast<size_t>(i)] == 0) continue;
            entryIds_[static_cast<size_t>(kept)] = entryIds_[static_cast<size_t>(i)];
            entryNumbers_[static_cast<size_t>(kept)] = entryNumbers_[static_cast<size_t>(i)];
            ++kept;
        }
        entryCount_ = kept;
    }
    if (!moreEntries_.empty() || entryCount_ == kCells) {
        moreEntries_.emplace_back(id, number);
        return;
    }
    entryIds_[static_cast<size_t>(entryCount_)] = id;
    entryNumbers_[static_cast<size_t>(entryCount_)] = number;
    ++entryCount_;
    ++liveEntries_;
}

int32_t Board::numberOf(int32_t id) const {
    const int index = findEntry(id);
    if (index < 0) return 0;
    if (index < entryCount_) return entryNumbers_[static_cast<size_t>(index)];
    return moreEntries_[static_cast<size_t>(index - entryCount_)].second;
}

int32_t Board::numberOfIdAt(int x, int y) const {
    // A tile's number stands beside its id on every cell it is on; only the empty cell's number
    // (none, unless set by hand) is looked up.
    const int32_t id = ids_[static_cast<size_t>(y)][static_cast<size_t>(x)];
    return id != 0 ? cellNumbers_[static_cast<size_t>(y)][static_cast<size_t>(x)] : numberOf(0);
}

std::vector<std::pair<int32_t, int32_t>> Board::numbers() const {
    std::vector<std::pair<int32_t, int32_t>> all;
    all.reserve(numberCount());
    for (int i = 0; i < entryCount_; ++i) {
        if (entryNumbers_[static_cast<size_t>(i)] != 0)
            all.emplace_back(entryIds_[static_cast<size_t>(i)], entryNumbers_[static_cast<size_t>(i)]);
    }
    all.insert(all.end(), moreEntries_.begin(), moreEntries_.end());
    return all;
}

int32_t Board::numberAt(int x, int y) const {
    return onCells(x, y) ? cellNumbers_[static_cast<size_t>(y)][static_cast<size_t>(x)] : numberOf(0);
}

void Board::setNumber(int32_t id, int32_t number) {
    const int index = findEntry(id);
    if (number == 0) {
        if (index >= 0) eraseEntry(index);
    } else if (index >= entryCount_) {
        moreEntries_[static_cast<size_t>(index - entryCount_)].second = number;
    } else if (index >= 0) {
        entryNumbers_[static_cast<size_t>(index)] = number;
    } else {
        appendEntry(id, number);
    }
    for (int y = 0; y < kRows; ++y) {
        for (int x = 0; x < kColumns; ++x) {
            if (ids_[static_cast<size_t>(y)][static_cast<size_t>(x)] != id) continue;
            cellNumbers_[static_cast<size_t>(y)][static_cast<size_t>(x)] = number;
            // The empty cell is on many cells; a tile on one.
            if (uniqueIds_ && id != 0) return;
        }
    }
}

int32_t Board::highestNumber() const {
    int32_t highest = 0;
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kColumns; ++x) highest = std::max(highest, numberAt(x, y));
    return highest;
}

// [SECTION] Group search and merge

std::vector<int32_t> Board::group(Vec2 position, bool tutorial, bool restart,
                                  std::vector<int32_t>& claimed) const {
    // Off the board there is no group: the lone id 0, as for an empty cell.
    if (position.x < 0.0f || position.y < 0.0f || !isOnBoard(position)) return {0};

    const int32_t start = idAt(position);
    if (restart) claimed.clear();
    if (claimed.empty()) claimed.push_back(start);
    const int x = static_cast<int>(position.x), y = static_cast<int>(position.y);
    claimNeighbours(x, y, numberOfIdAt(x, y), claimed);

    if (tutorial) return inTutorialArea(claimed);
    return claimed;
}

std::vector<int32_t> Board::group(Vec2 position, bool tutorial) const {
    std::vector<int32_t> claimed;
    return group(position, tutorial, true, claimed);
}

bool Board::GroupIds::contains(int32_t id) const { return std::find(begin(), end(), id) != end(); }

void Board::group(int x, int y, GroupIds& out) const {
    out.size = 0;
    out.push_back(ids_[static_cast<size_t>(y)][static_cast<size_t>(x)]);
    claimNeighbours(x, y, numberOfIdAt(x, y), out);
}

template <typename Claimed>
void Board::claimNeighbours(int x, int y, int32_t number, Claimed& claimed) const {
    // A cell first claims every unclaimed equal neighbour, then the search descends into them in
    // the order they were claimed. The resulting order is what the board scores and animates.
    static constexpr int kSteps[4][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};  // above, below, left, right
    int taken[4][2];
    int takenCount = 0;
    for (const auto& step : kSteps) {
        const int nx = x + step[0];
        const int ny = y + step[1];
        if (!onCells(nx, ny)) continue;
        if (cellNumbers_[static_cast<size_t>(ny)][static_cast<size_t>(nx)] != number) continue;
        const int32_t id = ids_[static_cast<size_t>(ny)][static_cast<size_t>(nx)];
        if (std::find(claimed.begin(), claimed.end(), id) != claimed.end()) continue;
        claimed.push_back(id);
        taken[takenCount][0] = nx;
        taken[takenCount][1] = ny;
        ++takenCount;
    }
    for (int i = 0; i < takenCount; ++i) claimNeighbours(taken[i][0], taken[i][1], number, claimed);
}

std::vector<int32_t> Board::inTutorialArea(const std::vector<int32_t>& ids) const {
    std::vector<int32_t> kept;
    for (int32_t id : ids) {
        // An id that is not on the board is at (-1, -1): outside.
        if (isInTutorialArea(positionOfId(id))) kept.push_back(id);
    }
    return kept;
}

int32_t Board::merge(Vec2 position, const std::vector<int32_t>& group) {
    return merge(position, group.data(), group.size());
}

int32_t Board::merge(Vec2 position, const int32_t* group, size_t count) {
    const int32_t start = idAt(position);
    int32_t number = start != 0 ? numberOfIdAt(static_cast<int>(position.x), static_cast<int>(position.y))
                                : numberOf(0);
    // The touched tile comes first when it is in the group; it stays.
    if (std::find(group, group + count, start) != group + count) {
        ++group;
        --count;
    }
    if (number < kMaxCellNumber) ++number;
    deleteCells(group, count);
    setNumber(start, number);
    return number;
}

void Board::deleteCells(const std::vector<int32_t>& ids) { deleteCells(ids.data(), ids.size()); }

void Board::deleteCells(const int32_t* ids, size_t count) {
    // One pass a cell instead of a search for its place, a number cleared and a cell emptied:
    // the bot's search deletes cells on every board it looks at.
    for (const int32_t id : std::span(ids, count)) {
        const int entry = findEntry(id);
        if (entry >= 0) eraseEntry(entry);
        if (uniqueIds_ && id != 0) {
            // The one cell of the tile, if it is on the board.
            const Vec2 cell = positionOfId(id);
            if (cell.x < 0.0f) continue;
            ids_[static_cast<size_t>(cell.y)][static_cast<size_t>(cell.x)] = 0;
            cellNumbers_[static_cast<size_t>(cell.y)][static_cast<size_t>(cell.x)] = 0;
            continue;
        }
        // Every cell of the id loses its number, in one pass without a branch.
        int cells = 0;
        int lastX = 0, lastY = 0;
        for (int y = 0; y < kRows; ++y) {
            for (int x = 0; x < kColumns; ++x) {
                const bool on = ids_[static_cast<size_t>(y)][static_cast<size_t>(x)] == id;
                int32_t& number = cellNumbers_[static_cast<size_t>(y)][static_cast<size_t>(x)];
                number = on ? 0 : number;
                cells += on;
                if (on) lastX = x, lastY = y;
            }
        }
        if (cells == 0) continue;
        if (cells == 1) {
            ids_[static_cast<size_t>(lastY)][static_cast<size_t>(lastX)] = 0;
            continue;
        }
        // Column by column, as positionOfId looks: a tile listed twice loses its first cell.
        const Vec2 first = positionOfId(id);
        ids_[static_cast<size_t>(first.y)][static_cast<size_t>(first.x)] = 0;
    }
}

// [SECTION] Gravity and refill

bool Board::fallOneRow(bool wholeBoard) {
    const int rowsHandled = wholeBoard ? kRows - 1 : kRows - 2;
    bool moved = false;
    for (int x = 0; x < kColumns; ++x) moved = fallColumnOneRow(x, rowsHandled) || moved;
    return moved;
}

bool Board::settle() {
    bool moved = false;
    for (int x = 0; x < kColumns; ++x) {
        while (fallColumnOneRow(x, kRows - 1)) moved = true;
    }
    return moved;
}

bool Board::fallColumnOneRow(int x, int rowsHandled) {
    const auto column = static_cast<size_t>(x);
    bool moved = false;
    for (int y = 0; y < rowsHandled; ++y) {
        // The cell as it stands after the rows below it were handled, so a whole stack above a
        // hole comes down by exactly one row per step.
        const auto row = static_cast<size_t>(y);
        if (ids_[row][column] != 0) continue;
        const int32_t above = ids_[row + 1][column];
        if (above == 0) continue;
        // The hole and the tile change places, each with its number.
        ids_[row][column] = above;
        ids_[row + 1][column] = 0;
        std::swap(cellNumbers_[row][column], cellNumbers_[row + 1][column]);
        moved = true;
    }
    return moved;
}

bool Board::refillTopRow(const NumberDraw& draw) {
    bool generated = false;
    auto row = ids_[kTopRow];
    for (int x = 0; x < kColumns; ++x) {
        if (row[static_cast<size_t>(x)] != 0) continue;
        if (lastId_ >= kMaxCellId) break;  // no id left to hand out
        const int32_t number = draw(x);
        ++lastId_;
        // An id handed out is new, unless a board set up by hand already holds it.
        if (uniqueIds_ && isOnSomeCell(lastId_)) uniqueIds_ = false;
        setNumber(lastId_, number);
        row[static_cast<size_t>(x)] = lastId_;
        cellNumbers_[kTopRow][static_cast<size_t>(x)] = number;
        generated = true;
    }
    ids_[kTopRow] = row;
    return generated;
}

int32_t Board::numberForDraw(uint32_t random, int32_t higherNumber) {
    const uint32_t r = random % 100u;
    if (higherNumber <= 3) {
        if (r >= 80) return 3;
        if (r >= 50) return 2;
        return 1;
    }
    const WeightTable& table =
        higherNumber <= 11 ? kWeightsByHigherNumber[higherNumber - 4] : kDefaultWeights;
    uint32_t sum = 0;
    for (int i = 0; i < table.count; ++i) {
        sum += static_cast<uint32_t>(table.weights[i]);
        if (r < sum) return i + 1;
    }
    return 1;
}

std::vector<int> Board::lowestEmptyRows() const {
    std::vector<int> lowest(kColumns, -1);
    for (int x = 0; x < kColumns; ++x) {
        for (int y = 0; y < kRows; ++y) {
            if (numberAt(x, y) == 0) {
                lowest[static_cast<size_t>(x)] = y;
                break;
            }
        }
    }
    return lowest;
}

// [SECTION] Moves

bool Board::hasMove(std::vector<int32_t>& claimed) const {
    for (int x = 0; x < kColumns; ++x) {
        for (int y = 0; y < kRows; ++y) {
            if (group(positionOf(x, y), false, true, claimed).size() > 1) return true;
        }
    }
    return false;
}

bool Board::hasMove() const {
    std::vector<int32_t> claimed;
    return hasMove(claimed);
}

bool Board::operator==(const Board& other) const {
    if (ids_ != other.ids_ || lastId_ != other.lastId_ || numberCount() != other.numberCount()) return false;
    for (const auto& [id, number] : numbers()) {
        if (other.numberOf(id) != number) return false;
    }
    return true;
}

}  // namespace numora
