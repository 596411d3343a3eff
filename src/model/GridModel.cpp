/*
 * Runs the one live game: it holds a Board and adds what the board leaves out, namely random
 * draws, the score, the records and the save file. A tap passes through group search and merge,
 * and the resulting number may raise higherCellNumber, which in turn weights later draws and feeds
 * the stored record. Falling and refilling are separate steps that a caller can take one at a
 * time, or run to the end with executeJobs. A restore keeps a snapshot of what it loaded, so that
 * a second restore right after it can skip the file.
 */
#include "model/GridModel.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "engine/base/Random.h"
#include "model/GameRecords.h"
#include "persist/ValueHash.h"

namespace numora {

using engine::Value;
using engine::Vec2;

namespace {

// Numbers of the tutorial board, bottom row first; the ids are laid out as on a new game.
constexpr Board::Numbers kTutorialNumbers = {{
    {1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1},
    {1, 2, 2, 2, 1},
    {1, 1, 3, 1, 1},
    {1, 2, 4, 2, 1},
}};

GridModel* gInstance = nullptr;

}  // namespace

// [SECTION] Construction

GridModel* GridModel::getInstance() {
    if (!gInstance) {
        gInstance = new GridModel();
        gInstance->init();
    }
    return gInstance;
}

GridModel::GridModel() : higherCellNumber(0), currentScore(0) {}

GridModel::~GridModel() = default;

bool GridModel::init() {
    // The one model lives for the whole run: nothing may ever release it to zero.
    retain();
    return true;
}

int32_t GridModel::getHigherCellNumber() { return higherCellNumber; }
void GridModel::setHigherCellNumber(int32_t number) { higherCellNumber = number; }
int32_t GridModel::getCurrentScore() { return currentScore; }
void GridModel::setCurrentScore(int32_t score) { currentScore = score; }

// [SECTION] Cells and ids

GridModel::IdGrid GridModel::getIdGrid() const {
    IdGrid grid;
    grid.reserve(kRows);
    for (int y = 0; y < kRows; ++y) grid.push_back(getIdGridRowForYIndex(y));
    return grid;
}

// A row off the board gives an empty vector, not a row of zeros, so check the size before
// indexing.
GridModel::IdRow GridModel::getIdGridRowForYIndex(int y) const {
    if (y < 0 || y >= kRows) return {};
    IdRow row;
    row.reserve(kColumns);
    for (int x = 0; x < kColumns; ++x) row.push_back(board.idAt(x, y));
    return row;
}

// A short row writes only its leading cells and extra entries are ignored. Ids may be placed
// before or after their numbers are set: the board refreshes the cell's number either way.
void GridModel::setIdGridRowForYIndex(int y, IdRow row) {
    if (y < 0 || y >= kRows) return;
    const int count = static_cast<int>(std::min(row.size(), static_cast<size_t>(kColumns)));
    for (int x = 0; x < count; ++x) board.setIdAt(x, y, row[static_cast<size_t>(x)]);
}

GridModel::IdRow GridModel::getIdGridColumnForXIndex(int x) const {
    if (x < 0 || x >= kColumns) return {};
    IdRow column;
    column.reserve(kRows);
    for (int y = 0; y < kRows; ++y) column.push_back(board.idAt(x, y));
    return column;
}

void GridModel::setIdGridColumnForXIndex(int x, IdRow column) {
    if (x < 0 || x >= kColumns) return;
    const int count = static_cast<int>(std::min(column.size(), static_cast<size_t>(kRows)));
    for (int y = 0; y < count; ++y) board.setIdAt(x, y, column[static_cast<size_t>(y)]);
}

int32_t GridModel::getCellIdForPosition(Vec2 position) const { return board.idAt(position); }

void GridModel::setCellIdForPosition(Vec2 position, int32_t id) { board.setIdAt(position, id); }

Vec2 GridModel::getPositionForCellId(int32_t id) const { return board.positionOfId(id); }

int32_t GridModel::getNumberForCellId(int32_t id) const { return board.numberOf(id); }

void GridModel::setNumberForCellId(int32_t id, int32_t number) { board.setNumber(id, number); }

engine::ValueMapIntKey GridModel::getCellNumbers() const {
    engine::ValueMapIntKey numbers(10);
    for (const auto& [id, number] : board.numbers()) numbers[id] = Value(number);
    return numbers;
}

std::string GridModel::getIdGridDescription() const {
    std::string text = "\n";
    char cell[32];
    for (int y = kTopRow; y >= 0; --y) {
        for (int x = 0; x < kColumns; ++x) {
            const int32_t id = board.idAt(x, y);
            // Id 7 with number 2 prints as "007(2) ". Two 32-bit values at their longest take 26
            // characters with the terminator, so the buffer holds them.
            std::snprintf(cell, sizeof cell, "%03d(%d) ", id, board.numberOf(id));
            text += cell;
        }
        text += '\n';
    }
    text += '\n';
    return text;
}

// [SECTION] Group search and merge

std::vector<int32_t> GridModel::getConnectedCellsForStartingPosition(Vec2 position, bool tutorial,
                                                                     bool restart) {
    // connectedCellIds outlives the call: with restart false the ids already in it count as
    // claimed and are returned too. The tutorial filter trims only the returned list, not this
    // member.
    return board.group(position, tutorial, restart, connectedCellIds);
}

std::vector<int32_t> GridModel::getConnectedCellsIdsToConsiderInTutorialFromConnectedCells(
    std::vector<int32_t> ids) {
    return board.inTutorialArea(ids);
}

void GridModel::cellSelected(Vec2 position, bool tutorial) {
    // An empty cell has nothing to raise; going on would give id 0 a number.
    if (getCellIdForPosition(position) == 0) return;
    const std::vector<int32_t> group = getConnectedCellsForStartingPosition(position, tutorial, true);
    // The group's size does not affect the result: three connected 2s leave one 3, and a lone 2
    // also becomes a 3. A caller that wants real groups only must check the size first.
    raiseHigherCellNumber(board.merge(position, group));
}

void GridModel::deleteCells(std::vector<int32_t> ids) { board.deleteCells(ids); }

void GridModel::raiseHigherCellNumber(int32_t number) {
    // Returning here keeps ordinary merges away from the settings store; the record is looked up
    // only when this game's own highest number rises.
    if (higherCellNumber >= number) return;
    higherCellNumber = number;
    if (higherCellNumber > getHighestNumberEverReached()) setHighestNumberEverReached(higherCellNumber);
}

// [SECTION] Gravity and refill

bool GridModel::updateCellsForGravity(bool wholeBoard) { return board.fallOneRow(wholeBoard); }

bool GridModel::generateNewRowIfNeeded() {
    return board.refillTopRow([this](int column) {
        const int32_t number = generateNumberForColumn(column);
        // Later draws of the same row already see a raised higher number.
        raiseHigherCellNumber(number);
        return number;
    });
}

int32_t GridModel::generateNumberForColumn(int /*column*/) {
    // The remainder of the random value by 100 is matched against running sums of the weights.
    // With a highest number of 6 the sums are 48, 76, 92 and 100, so 80 gives a 3 and 95 gives a
    // 4.
    return Board::numberForDraw(engine::Random::shared().arc4random(), higherCellNumber);
}

void GridModel::executeJobs() {
    // Refilling comes before falling, so new tiles drop at once and free the top row for the next
    // round. An empty board takes five rounds: four end with a fall, the fifth fills the last row
    // and nothing moves. The board ends full unless the ids have run out.
    do {
        generateNewRowIfNeeded();
    } while (updateCellsForGravity(true));
}

std::vector<int> GridModel::getLowestZeroesYIndexes() const { return board.lowestEmptyRows(); }

// [SECTION] Game progress

void GridModel::resetModel() {
    // A fresh Board also sets the id counter back to 0, so the next tile made gets id 1.
    board = Board();
    higherCellNumber = 0;
    setCurrentScore(0);
    restoredGame.reset();
    restoredGameHandedOver = false;
}

void GridModel::createNewGame() {
    // The reset must come first: refilling touches empty cells only, and the draws depend on
    // higherCellNumber.
    resetModel();
    executeJobs();
}

void GridModel::createTutorial() {
    resetModel();
    board = Board::withNumbers(kTutorialNumbers);
    // The prepared board is not the player's doing: the record stays as it is.
    higherCellNumber = board.highestNumber();
}

// This overwrites connectedCellIds, so do not call it between a search and its continuation with
// restart false.
bool GridModel::isAnyMoveAvailable() { return board.hasMove(connectedCellIds); }

void GridModel::addScoreToCurrentScore(int32_t points) {
    // Added in 64 bits and then clamped, so 2147483647 plus 10 stays 2147483647 instead of
    // overflowing.
    int64_t sum = static_cast<int64_t>(getCurrentScore()) + points;
    sum = std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    setCurrentScore(static_cast<int32_t>(sum));
}

// [SECTION] Hashes

std::string GridModel::getSHA1(const std::string& text) { return ValueHash::sha1(text); }

std::string GridModel::getHashForIntWithKey(int32_t value, const std::string& key) {
    return ValueHash::ofInt(value, key);
}

std::string GridModel::getHashForKeyValue(const std::string& key, const std::string& value) {
    return ValueHash::ofKeyValue(key, value);
}

// [SECTION] Records

int32_t GridModel::getBestScore() { return GameRecords::bestScore(); }
// Despite the name, a score at or below the stored best changes nothing.
void GridModel::setBestScore(int32_t score) { GameRecords::raiseBestScore(score); }
int32_t GridModel::getHighestNumberEverReached() { return GameRecords::highestNumber(); }
void GridModel::setHighestNumberEverReached(int32_t number) { GameRecords::raiseHighestNumber(number); }

// [SECTION] Saved game

void GridModel::save() {
    // The snapshot describes the file as it was last read, so it must go before the file is
    // rewritten.
    restoredGame.reset();
    restoredGameHandedOver = false;
    savedGame.write(SavedGame::textOf(board, currentScore));
}

void GridModel::clearSave() {
    restoredGame.reset();
    restoredGameHandedOver = false;
    savedGame.write("");
}

// Without a snapshot this leaves the shortcut off.
void GridModel::handOverRestoredGame() { restoredGameHandedOver = restoredGame.has_value(); }

bool GridModel::restoreGameFromSaveDataIfPresent() {
    // The shortcut holds only while the model still equals the snapshot; one moved tile or a
    // changed score sends the restore back to the file.
    const bool handedOver = restoredGameHandedOver && restoredGame && restoredGame->board == board &&
                            restoredGame->score == currentScore &&
                            restoredGame->higherNumber == higherCellNumber;
    // Cleared on every attempt, so one handover serves at most one restore.
    restoredGameHandedOver = false;
    if (handedOver) {
        // The file was read, checked and put on the model by the restore just before; read again
        // it would give this same game.
        restoredGame.reset();
        return true;
    }

    // Read into locals, so a failed read leaves the current board and score as they were.
    Board saved;
    int32_t score = 0;
    if (!savedGame.read(saved, score)) return false;

    resetModel();
    // Starting at 1 means that empty cells and 1s never reach the record lookup.
    higherCellNumber = 1;
    // Cell by cell as the file lists them, raising the higher number (and its record) on the way.
    for (int x = 0; x < kColumns; ++x)
        for (int y = 0; y < kRows; ++y) raiseHigherCellNumber(saved.numberAt(x, y));
    board = saved;
    currentScore = score;
    // Taken last, because the shortcut compares the higher number as raised by the loop above. It
    // stays unused until handOverRestoredGame is called.
    restoredGame = RestoredGame{board, currentScore, higherCellNumber};
    return true;
}

}  // namespace numora
