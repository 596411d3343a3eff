#include "model/Board.h"

#include <algorithm>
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

void Board::setIdAt(int x, int y, int32_t id) {
    if (!onCells(x, y)) return;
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

int32_t Board::numberOf(int32_t id) const {
    for (const auto& [key, number] : numbers_) {
        if (key == id) return number;
    }
    return 0;
}

int32_t Board::numberAt(int x, int y) const {
    return onCells(x, y) ? cellNumbers_[static_cast<size_t>(y)][static_cast<size_t>(x)] : numberOf(0);
}

void Board::setNumber(int32_t id, int32_t number) {
    auto it =
        std::find_if(numbers_.begin(), numbers_.end(), [id](const auto& entry) { return entry.first == id; });
    if (number == 0) {
        if (it != numbers_.end()) numbers_.erase(it);
    } else if (it != numbers_.end()) {
        it->second = number;
    } else {
        numbers_.emplace_back(id, number);
    }
    for (int y = 0; y < kRows; ++y) {
        for (int x = 0; x < kColumns; ++x) {
            if (ids_[static_cast<size_t>(y)][static_cast<size_t>(x)] == id)
                cellNumbers_[static_cast<size_t>(y)][static_cast<size_t>(x)] = number;
        }
    }
}

Board::Numbers Board::numberGrid() const { return cellNumbers_; }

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
    claimNeighbours(static_cast<int>(position.x), static_cast<int>(position.y), numberOf(start), claimed);

    if (tutorial) return inTutorialArea(claimed);
    return claimed;
}

std::vector<int32_t> Board::group(Vec2 position, bool tutorial) const {
    std::vector<int32_t> claimed;
    return group(position, tutorial, true, claimed);
}

void Board::claimNeighbours(int x, int y, int32_t number, std::vector<int32_t>& claimed) const {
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
    const int32_t start = idAt(position);
    int32_t number = numberOf(start);
    std::vector<int32_t> toDelete = group;
    // The touched tile comes first when it is in the group; it stays.
    if (std::find(toDelete.begin(), toDelete.end(), start) != toDelete.end())
        toDelete.erase(toDelete.begin());
    if (number < kMaxCellNumber) ++number;
    deleteCells(toDelete);
    setNumber(start, number);
    return number;
}

void Board::deleteCells(const std::vector<int32_t>& ids) {
    // One pass a cell instead of a search for its place, a number cleared and a cell emptied:
    // the bot's search deletes cells on every board it looks at.
    for (int32_t id : ids) {
        const auto entry =
            std::find_if(numbers_.begin(), numbers_.end(), [id](const auto& e) { return e.first == id; });
        if (entry != numbers_.end()) numbers_.erase(entry);
        bool emptied = false;
        // Column by column, as positionOfId looks: a tile listed twice loses its first cell.
        for (int x = 0; x < kColumns; ++x) {
            for (int y = 0; y < kRows; ++y) {
                if (ids_[static_cast<size_t>(y)][static_cast<size_t>(x)] != id) continue;
                cellNumbers_[static_cast<size_t>(y)][static_cast<size_t>(x)] = 0;
                if (!emptied) ids_[static_cast<size_t>(y)][static_cast<size_t>(x)] = 0;
                emptied = true;
            }
        }
    }
}

// [SECTION] Gravity and refill

bool Board::fallOneRow(bool wholeBoard) {
    bool moved = false;
    const int rowsHandled = wholeBoard ? kRows - 1 : kRows - 2;
    for (int y = 0; y < rowsHandled; ++y) {
        // The row as it stands after the rows below it were handled, so a whole stack above a
        // hole comes down by exactly one row per step.
        const auto row = ids_[static_cast<size_t>(y)];
        for (int x = 0; x < kColumns; ++x) {
            if (row[static_cast<size_t>(x)] != 0) continue;
            const int32_t above = idAt(x, y + 1);
            if (above == 0) continue;
            // The hole and the tile change places, each with its number.
            ids_[static_cast<size_t>(y)][static_cast<size_t>(x)] = above;
            ids_[static_cast<size_t>(y + 1)][static_cast<size_t>(x)] = 0;
            std::swap(cellNumbers_[static_cast<size_t>(y)][static_cast<size_t>(x)],
                      cellNumbers_[static_cast<size_t>(y + 1)][static_cast<size_t>(x)]);
            moved = true;
        }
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
    if (ids_ != other.ids_ || lastId_ != other.lastId_ || numbers_.size() != other.numbers_.size())
        return false;
    return std::all_of(numbers_.begin(), numbers_.end(),
                       [&](const auto& entry) { return other.numberOf(entry.first) == entry.second; });
}

}  // namespace numora
