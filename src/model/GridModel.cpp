#include "model/GridModel.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "engine/base/Random.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "persist/SHA1.h"
#include "persist/ValueMapJsonHelper.h"

namespace numora {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;
using engine::Vec2;

namespace {

// Salts come from the build (see src/model/CMakeLists.txt) and are never logged.
const char* const kBestScoreSalt = NUMORA_SALT_BEST_SCORE;
const char* const kHighestNumberSalt = NUMORA_SALT_HIGHEST_NUMBER;
const char* const kSavedGameSalt = NUMORA_SALT_SAVED_GAME;

constexpr const char* kBestScoreKey = "qv_bestScore";
constexpr const char* kBestScoreHashKey = "qv_bestScoreHash";
constexpr const char* kHighestNumberKey = "qv_highestNumber";
constexpr const char* kHighestNumberHashKey = "qv_highestNumberHash";

constexpr int kCells = GridModel::kColumns * GridModel::kRows;
const Vec2 kNoPosition(-1.0f, -1.0f);

// Numbers of the tutorial board, bottom row first; the ids are laid out as on a new game.
constexpr int32_t kTutorialNumbers[GridModel::kRows][GridModel::kColumns] = {
    {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 2, 2, 2, 1}, {1, 1, 3, 1, 1}, {1, 2, 4, 2, 1},
};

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

GridModel::IdGrid emptyGrid() {
    return GridModel::IdGrid(GridModel::kRows, GridModel::IdRow(GridModel::kColumns, 0));
}

Vec2 positionOf(int x, int y) { return Vec2(static_cast<float>(x), static_cast<float>(y)); }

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

GridModel::GridModel()
    : higherCellNumber(0), currentScore(0), idGrid(emptyGrid()), cellNumbers(10), lastCellId(0) {}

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

bool GridModel::isOnBoard(Vec2 position) {
    // Indices come from truncating each component, so (-0.5, 4.9) still names cell (0, 4).
    // NaN fails every comparison and is off the board.
    return position.x > -1.0f && position.x < static_cast<float>(kColumns) && position.y > -1.0f &&
           position.y < static_cast<float>(kRows);
}

bool GridModel::isInTutorialArea(Vec2 position) {
    return position.x > 0.0f && position.x < 4.0f && position.y >= 0.0f && position.y < 2.0f;
}

GridModel::IdGrid GridModel::getIdGrid() const { return idGrid; }

GridModel::IdRow GridModel::getIdGridRowForYIndex(int y) const {
    if (y < 0 || y >= kRows) return {};
    return idGrid[static_cast<size_t>(y)];
}

void GridModel::setIdGridRowForYIndex(int y, IdRow row) {
    if (y < 0 || y >= kRows) return;
    size_t count = std::min(row.size(), static_cast<size_t>(kColumns));
    std::copy_n(row.begin(), count, idGrid[static_cast<size_t>(y)].begin());
}

GridModel::IdRow GridModel::getIdGridColumnForXIndex(int x) const {
    if (x < 0 || x >= kColumns) return {};
    IdRow column;
    column.reserve(kRows);
    for (const auto& row : idGrid) column.push_back(row[static_cast<size_t>(x)]);
    return column;
}

void GridModel::setIdGridColumnForXIndex(int x, IdRow column) {
    if (x < 0 || x >= kColumns) return;
    size_t count = std::min(column.size(), static_cast<size_t>(kRows));
    for (size_t y = 0; y < count; ++y) idGrid[y][static_cast<size_t>(x)] = column[y];
}

int32_t GridModel::getCellIdForPosition(Vec2 position) const {
    if (!isOnBoard(position)) return 0;
    return idGrid[static_cast<unsigned>(position.y)][static_cast<unsigned>(position.x)];
}

void GridModel::setCellIdForPosition(Vec2 position, int32_t id) {
    if (!isOnBoard(position)) return;
    idGrid[static_cast<unsigned>(position.y)][static_cast<unsigned>(position.x)] = id;
}

Vec2 GridModel::getPositionForCellId(int32_t id) const {
    for (int x = 0; x < kColumns; ++x) {
        for (int y = 0; y < kRows; ++y) {
            if (idGrid[static_cast<size_t>(y)][static_cast<size_t>(x)] == id) return positionOf(x, y);
        }
    }
    return kNoPosition;
}

int32_t GridModel::getNumberForCellId(int32_t id) const {
    auto it = cellNumbers.find(id);
    return it == cellNumbers.end() ? 0 : it->second.asInt();
}

void GridModel::setNumberForCellId(int32_t id, int32_t number) {
    if (number == 0) {
        cellNumbers.erase(id);
    } else {
        cellNumbers[id] = Value(number);
    }
}

std::string GridModel::getIdGridDescription() const {
    std::string text = "\n";
    char cell[32];
    for (int y = kTopRow; y >= 0; --y) {
        for (int x = 0; x < kColumns; ++x) {
            int32_t id = idGrid[static_cast<size_t>(y)][static_cast<size_t>(x)];
            std::snprintf(cell, sizeof cell, "%03d(%d) ", id, getNumberForCellId(id));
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
    // Off the board there is no group: the lone id 0, as for an empty cell.
    if (position.x < 0.0f || position.y < 0.0f || !isOnBoard(position)) return {0};

    int32_t start = getCellIdForPosition(position);
    int32_t number = getNumberForCellId(start);
    if (restart) connectedCellIds.clear();
    if (connectedCellIds.empty()) connectedCellIds.push_back(start);
    claimNeighbours(static_cast<int>(position.x), static_cast<int>(position.y), number);

    if (tutorial) return getConnectedCellsIdsToConsiderInTutorialFromConnectedCells(connectedCellIds);
    return connectedCellIds;
}

void GridModel::claimNeighbours(int x, int y, int32_t number) {
    // A cell first claims every unclaimed equal neighbour, then the search descends into them in
    // the order they were claimed. The resulting order is what the board scores and animates.
    static constexpr int kSteps[4][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};  // above, below, left, right
    int claimed[4][2];
    int claimedCount = 0;
    for (const auto& step : kSteps) {
        int nx = x + step[0];
        int ny = y + step[1];
        if (nx < 0 || nx >= kColumns || ny < 0 || ny >= kRows) continue;
        int32_t id = idGrid[static_cast<size_t>(ny)][static_cast<size_t>(nx)];
        if (getNumberForCellId(id) != number) continue;
        if (std::find(connectedCellIds.begin(), connectedCellIds.end(), id) != connectedCellIds.end())
            continue;
        connectedCellIds.push_back(id);
        claimed[claimedCount][0] = nx;
        claimed[claimedCount][1] = ny;
        ++claimedCount;
    }
    for (int i = 0; i < claimedCount; ++i) claimNeighbours(claimed[i][0], claimed[i][1], number);
}

std::vector<int32_t> GridModel::getConnectedCellsIdsToConsiderInTutorialFromConnectedCells(
    std::vector<int32_t> ids) {
    std::vector<int32_t> kept;
    for (int32_t id : ids) {
        if (isInTutorialArea(getPositionForCellId(id))) kept.push_back(id);
    }
    return kept;
}

void GridModel::cellSelected(Vec2 position, bool tutorial) {
    int32_t start = getCellIdForPosition(position);
    // An empty cell has nothing to raise; going on would give id 0 a number.
    if (start == 0) return;

    std::vector<int32_t> group = getConnectedCellsForStartingPosition(position, tutorial, true);
    int32_t number = getNumberForCellId(start);
    std::vector<int32_t> toDelete = group;
    if (std::find(toDelete.begin(), toDelete.end(), start) != toDelete.end())
        toDelete.erase(toDelete.begin());
    if (number < kMaxCellNumber) ++number;
    deleteCells(toDelete);
    setNumberForCellId(start, number);
    raiseHigherCellNumber(number);
}

void GridModel::deleteCells(std::vector<int32_t> ids) {
    for (int32_t id : ids) {
        Vec2 position = getPositionForCellId(id);
        setNumberForCellId(id, 0);
        setCellIdForPosition(position, 0);  // ignored for (-1, -1)
    }
}

void GridModel::raiseHigherCellNumber(int32_t number) {
    if (higherCellNumber >= number) return;
    higherCellNumber = number;
    if (higherCellNumber > getHighestNumberEverReached()) setHighestNumberEverReached(higherCellNumber);
}

// [SECTION] Gravity and refill

bool GridModel::updateCellsForGravity(bool wholeBoard) {
    bool moved = false;
    int rowsHandled = wholeBoard ? kRows - 1 : kRows - 2;
    for (int y = 0; y < rowsHandled; ++y) {
        // The row as it stands after the rows below it were handled, so a whole stack above a
        // hole comes down by exactly one row per step.
        IdRow row = idGrid[static_cast<size_t>(y)];
        for (int x = 0; x < kColumns; ++x) {
            if (row[static_cast<size_t>(x)] != 0) continue;
            int32_t above = y + 1 < kRows ? idGrid[static_cast<size_t>(y + 1)][static_cast<size_t>(x)] : 0;
            if (above == 0) continue;
            idGrid[static_cast<size_t>(y)][static_cast<size_t>(x)] = above;
            idGrid[static_cast<size_t>(y + 1)][static_cast<size_t>(x)] = 0;
            moved = true;
        }
    }
    return moved;
}

bool GridModel::generateNewRowIfNeeded() {
    bool generated = false;
    IdRow row = idGrid[kTopRow];
    for (int x = 0; x < kColumns; ++x) {
        if (row[static_cast<size_t>(x)] != 0) continue;
        if (lastCellId >= kMaxCellId) break;  // no id left to hand out
        int32_t number = generateNumberForColumn(x);
        ++lastCellId;
        setNumberForCellId(lastCellId, number);
        row[static_cast<size_t>(x)] = lastCellId;
        generated = true;
        // Later draws of the same row already see a raised higher number.
        raiseHigherCellNumber(number);
    }
    idGrid[kTopRow] = row;
    return generated;
}

int32_t GridModel::generateNumberForColumn(int /*column*/) {
    int32_t higher = higherCellNumber;
    uint32_t r = engine::Random::shared().arc4random() % 100u;
    if (higher <= 3) {
        if (r >= 80) return 3;
        if (r >= 50) return 2;
        return 1;
    }
    const WeightTable& table = higher <= 11 ? kWeightsByHigherNumber[higher - 4] : kDefaultWeights;
    uint32_t sum = 0;
    for (int i = 0; i < table.count; ++i) {
        sum += static_cast<uint32_t>(table.weights[i]);
        if (r < sum) return i + 1;
    }
    return 1;
}

void GridModel::executeJobs() {
    do {
        generateNewRowIfNeeded();
    } while (updateCellsForGravity(true));
}

std::vector<int> GridModel::getLowestZeroesYIndexes() const {
    std::vector<int> lowest(kColumns, -1);
    for (int x = 0; x < kColumns; ++x) {
        for (int y = 0; y < kRows; ++y) {
            if (getNumberForCellId(idGrid[static_cast<size_t>(y)][static_cast<size_t>(x)]) == 0) {
                lowest[static_cast<size_t>(x)] = y;
                break;
            }
        }
    }
    return lowest;
}

// [SECTION] Game progress

void GridModel::resetModel() {
    idGrid = emptyGrid();
    cellNumbers.clear();
    lastCellId = 0;
    higherCellNumber = 0;
    setCurrentScore(0);
}

void GridModel::createNewGame() {
    resetModel();
    executeJobs();
}

void GridModel::createTutorial() {
    resetModel();
    for (int x = 0; x < kColumns; ++x) {
        for (int y = 0; y < kRows; ++y) {
            int32_t id = x + 1 + kColumns * y;
            int32_t number = kTutorialNumbers[y][x];
            idGrid[static_cast<size_t>(y)][static_cast<size_t>(x)] = id;
            setNumberForCellId(id, number);
            lastCellId = std::max(lastCellId, id);
            // The prepared board is not the player's doing: the record stays as it is.
            higherCellNumber = std::max(higherCellNumber, number);
        }
    }
}

bool GridModel::isAnyMoveAvailable() {
    for (int x = 0; x < kColumns; ++x) {
        for (int y = 0; y < kRows; ++y) {
            if (getConnectedCellsForStartingPosition(positionOf(x, y), false, true).size() > 1) return true;
        }
    }
    return false;
}

void GridModel::addScoreToCurrentScore(int32_t points) {
    int64_t sum = static_cast<int64_t>(getCurrentScore()) + points;
    sum = std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    setCurrentScore(static_cast<int32_t>(sum));
}

// [SECTION] Hashes

std::string GridModel::getSHA1(const std::string& text) {
    SHA1 sha;
    sha.Reset();
    sha << text.c_str();
    uint32_t digest[5];
    if (!sha.Result(digest)) return {};
    char hex[41];
    std::snprintf(hex, sizeof hex, "%08X%08X%08X%08X%08X", digest[0], digest[1], digest[2], digest[3],
                  digest[4]);
    return hex;
}

std::string GridModel::getHashForIntWithKey(int32_t value, const std::string& key) {
    return getSHA1(std::to_string(value) + key.c_str());
}

std::string GridModel::getHashForKeyValue(const std::string& key, const std::string& value) {
    return getSHA1(std::string(key.c_str()) + value.c_str());
}

// [SECTION] Records

int32_t GridModel::getBestScore() {
    auto& store = engine::SettingsStore::shared();
    int32_t value = store.getIntegerForKey(kBestScoreKey, 0);
    std::string hash = store.getStringForKey(kBestScoreHashKey, "");
    return hash == getHashForIntWithKey(value, kBestScoreSalt) ? value : 0;
}

void GridModel::setBestScore(int32_t score) {
    if (score <= getBestScore()) return;
    auto& store = engine::SettingsStore::shared();
    store.setIntegerForKey(kBestScoreKey, score);
    store.setStringForKey(kBestScoreHashKey, getHashForIntWithKey(score, kBestScoreSalt));
    store.flush();
}

int32_t GridModel::getHighestNumberEverReached() {
    auto& store = engine::SettingsStore::shared();
    int32_t value = store.getIntegerForKey(kHighestNumberKey, 0);
    std::string hash = store.getStringForKey(kHighestNumberHashKey, "");
    return hash == getHashForIntWithKey(value, kHighestNumberSalt) ? value : 0;
}

void GridModel::setHighestNumberEverReached(int32_t number) {
    if (number <= getHighestNumberEverReached()) return;
    auto& store = engine::SettingsStore::shared();
    store.setIntegerForKey(kHighestNumberKey, number);
    store.setStringForKey(kHighestNumberHashKey, getHashForIntWithKey(number, kHighestNumberSalt));
    store.flush();
}

// [SECTION] Saved game

void GridModel::save() {
    ValueVector ids;
    ValueVector numbers;
    ids.reserve(kCells);
    numbers.reserve(kCells);
    // Column by column from the left, each column bottom to top: index i is cell (i / 5, i % 5).
    for (int x = 0; x < kColumns; ++x) {
        for (int y = 0; y < kRows; ++y) {
            int32_t id = idGrid[static_cast<size_t>(y)][static_cast<size_t>(x)];
            ids.emplace_back(id);
            numbers.emplace_back(getNumberForCellId(id));
        }
    }
    ValueMap game;
    game["score"] = Value(currentScore);
    game["cellsIds"] = Value(std::move(ids));
    game["cellsNumbers"] = Value(std::move(numbers));
    std::string saveData = ValueMapJsonHelper::getJsonStringFromValue(Value(std::move(game)));

    ValueMap file;
    file["hash"] = Value(getHashForKeyValue(kSavedGameSalt, saveData));
    file["savedata"] = Value(saveData);
    writeSaveFile(ValueMapJsonHelper::getJsonStringFromValue(Value(std::move(file))));
}

void GridModel::clearSave() { writeSaveFile(""); }

void GridModel::writeSaveFile(const std::string& text) {
    // What is there now decides whether it may be replaced: one that does not restore is kept
    // first, one that cannot be read is left alone. It is a few hundred bytes, read once a move.
    std::vector<int32_t> ids;
    std::vector<int32_t> numbers;
    int32_t score = 0;
    readSaveFile(ids, numbers, score);
    if (!saveFile.prepareReplace()) return;
    saveFile.noteWrite(ValueMapJsonHelper::saveStringWithFileName(kSaveFileName, text));
}

namespace {

// The two arrays of a saved game, checked to describe a board the model can hold: 25 integer
// entries each, empty cells (id 0) without a number, tiles with a number of at least 1, ids and
// numbers within the model's limits, and no tile standing in two cells. Only a forged file can
// fail this, since the hash matched.
bool readSavedBoard(const ValueMap& game, std::vector<int32_t>& ids, std::vector<int32_t>& numbers) {
    const Value& idValues = engine::valueForKey(game, "cellsIds");
    const Value& numberValues = engine::valueForKey(game, "cellsNumbers");
    if (idValues.getType() != Value::Type::VECTOR || numberValues.getType() != Value::Type::VECTOR)
        return false;
    const ValueVector& idList = idValues.asValueVector();
    const ValueVector& numberList = numberValues.asValueVector();
    if (idList.size() != static_cast<size_t>(kCells) || numberList.size() != static_cast<size_t>(kCells))
        return false;

    ids.clear();
    numbers.clear();
    for (int i = 0; i < kCells; ++i) {
        const Value& idValue = idList[static_cast<size_t>(i)];
        const Value& numberValue = numberList[static_cast<size_t>(i)];
        if (idValue.getType() != Value::Type::INTEGER || numberValue.getType() != Value::Type::INTEGER)
            return false;
        int32_t id = idValue.asInt();
        int32_t number = numberValue.asInt();
        if (id < 0 || number < 0 || (id == 0) != (number == 0)) return false;
        if (id > GridModel::kMaxCellId || number > GridModel::kMaxCellNumber) return false;
        if (id != 0 && std::find(ids.begin(), ids.end(), id) != ids.end()) return false;
        ids.push_back(id);
        numbers.push_back(number);
    }
    return true;
}

}  // namespace

bool GridModel::readSaveFile(std::vector<int32_t>& ids, std::vector<int32_t>& numbers, int32_t& score) {
    const std::string path = engine::FileUtils::shared().getWritablePath() + kSaveFileName;
    // No file, an empty one (no saved game), one that cannot be read or is far too large: nothing
    // to restore.
    if (saveFile.read(path) != engine::RecordFile::Found::TEXT) return false;
    const std::string& text = saveFile.text();
    // Anything else that does not restore may still be a game a player wants back.
    auto damaged = [this] {
        saveFile.markDamaged("there is no game to resume");
        return false;
    };

    Value root = ValueMapJsonHelper::getValueFromJsonString(text);
    if (root.getType() != Value::Type::MAP) return damaged();
    const ValueMap& document = root.asValueMap();
    const Value& saveDataValue = engine::valueForKey(document, "savedata");
    const Value& hashValue = engine::valueForKey(document, "hash");
    std::string saveData = saveDataValue.getType() == Value::Type::STRING ? saveDataValue.asString() : "";
    std::string hash = hashValue.getType() == Value::Type::STRING ? hashValue.asString() : "";
    if (saveData.empty()) return damaged();
    // The hash only covers the text up to a NUL byte; a saved game never holds one, so anything
    // after it would be unchecked.
    if (saveData.find('\0') != std::string::npos) return damaged();
    if (hash != getHashForKeyValue(kSavedGameSalt, saveData)) return damaged();

    Value game = ValueMapJsonHelper::getValueFromJsonString(saveData);
    if (game.getType() != Value::Type::MAP) return damaged();
    if (!readSavedBoard(game.asValueMap(), ids, numbers)) return damaged();
    score = engine::valueForKey(game.asValueMap(), "score").asInt();
    return true;
}

bool GridModel::restoreGameFromSaveDataIfPresent() {
    std::vector<int32_t> ids;
    std::vector<int32_t> numbers;
    int32_t score = 0;
    if (!readSaveFile(ids, numbers, score)) return false;

    resetModel();
    lastCellId = 0;
    higherCellNumber = 1;
    for (int i = 0; i < kCells; ++i) {
        int x = i / kRows;
        int y = i % kRows;
        int32_t id = ids[static_cast<size_t>(i)];
        int32_t number = numbers[static_cast<size_t>(i)];
        lastCellId = std::max(lastCellId, id);
        raiseHigherCellNumber(number);
        idGrid[static_cast<size_t>(y)][static_cast<size_t>(x)] = id;
        setNumberForCellId(id, number);
    }
    currentScore = score;
    return true;
}

}  // namespace numora
