#include "model/SavedGame.h"

#include <algorithm>

#include "engine/base/Value.h"
#include "engine/storage/FileUtils.h"
#include "persist/ValueHash.h"
#include "persist/ValueMapJsonHelper.h"

namespace numora {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

// Comes from the build (see src/model/CMakeLists.txt) and is never logged.
const char* const kSavedGameSalt = NUMORA_SALT_SAVED_GAME;

constexpr int kCells = Board::kColumns * Board::kRows;

// The two arrays of a saved game, checked to describe a board the model can hold: 25 integer
// entries each, empty cells (id 0) without a number, tiles with a number of at least 1, ids and
// numbers within the model's limits, and no tile standing in two cells. Only a forged file can
// fail this, since the hash matched. Index i is cell (i / 5, i % 5).
bool readSavedBoard(const ValueMap& game, Board& board) {
    const Value& idValues = engine::valueForKey(game, "cellsIds");
    const Value& numberValues = engine::valueForKey(game, "cellsNumbers");
    if (idValues.getType() != Value::Type::VECTOR || numberValues.getType() != Value::Type::VECTOR)
        return false;
    const ValueVector& idList = idValues.asValueVector();
    const ValueVector& numberList = numberValues.asValueVector();
    if (idList.size() != static_cast<size_t>(kCells) || numberList.size() != static_cast<size_t>(kCells))
        return false;

    Board read;
    for (int i = 0; i < kCells; ++i) {
        const Value& idValue = idList[static_cast<size_t>(i)];
        const Value& numberValue = numberList[static_cast<size_t>(i)];
        if (idValue.getType() != Value::Type::INTEGER || numberValue.getType() != Value::Type::INTEGER)
            return false;
        const int32_t id = idValue.asInt();
        const int32_t number = numberValue.asInt();
        if (id < 0 || number < 0 || (id == 0) != (number == 0)) return false;
        if (id > Board::kMaxCellId || number > Board::kMaxCellNumber) return false;
        if (id != 0 && read.numberOf(id) != 0) return false;  // already on a cell
        read.setIdAt(i / Board::kRows, i % Board::kRows, id);
        read.setNumber(id, number);
        read.setLastId(std::max(read.lastId(), id));
    }
    board = read;
    return true;
}

}  // namespace

std::string SavedGame::textOf(const Board& board, int32_t score) {
    ValueVector ids;
    ValueVector numbers;
    ids.reserve(kCells);
    numbers.reserve(kCells);
    for (int x = 0; x < Board::kColumns; ++x) {
        for (int y = 0; y < Board::kRows; ++y) {
            const int32_t id = board.idAt(x, y);
            ids.emplace_back(id);
            numbers.emplace_back(board.numberOf(id));
        }
    }
    ValueMap game;
    game["score"] = Value(score);
    game["cellsIds"] = Value(std::move(ids));
    game["cellsNumbers"] = Value(std::move(numbers));
    std::string saveData = ValueMapJsonHelper::getJsonStringFromValue(Value(std::move(game)));

    ValueMap file;
    file["hash"] = Value(ValueHash::ofKeyValue(kSavedGameSalt, saveData));
    file["savedata"] = Value(saveData);
    return ValueMapJsonHelper::getJsonStringFromValue(Value(std::move(file)));
}

bool SavedGame::parse(const std::string& text, Board& board, int32_t& score) {
    Value root = ValueMapJsonHelper::getValueFromJsonString(text);
    if (root.getType() != Value::Type::MAP) return false;
    const ValueMap& document = root.asValueMap();
    const Value& saveDataValue = engine::valueForKey(document, "savedata");
    const Value& hashValue = engine::valueForKey(document, "hash");
    const std::string saveData =
        saveDataValue.getType() == Value::Type::STRING ? saveDataValue.asString() : "";
    const std::string hash = hashValue.getType() == Value::Type::STRING ? hashValue.asString() : "";
    if (saveData.empty()) return false;
    // The hash only covers the text up to a NUL byte; a saved game never holds one, so anything
    // after it would be unchecked.
    if (saveData.find('\0') != std::string::npos) return false;
    if (hash != ValueHash::ofKeyValue(kSavedGameSalt, saveData)) return false;

    Value game = ValueMapJsonHelper::getValueFromJsonString(saveData);
    if (game.getType() != Value::Type::MAP) return false;
    if (!readSavedBoard(game.asValueMap(), board)) return false;
    score = engine::valueForKey(game.asValueMap(), "score").asInt();
    return true;
}

bool SavedGame::read(Board& board, int32_t& score) {
    const std::string path = engine::FileUtils::shared().getWritablePath() + kFileName;
    // No file, an empty one (no saved game), one that cannot be read or is far too large: nothing
    // to restore.
    if (file_.read(path) != engine::RecordFile::Found::TEXT) return false;
    // Anything else that does not restore may still be a game a player wants back.
    if (parse(file_.text(), board, score)) return true;
    file_.markDamaged("there is no game to resume");
    return false;
}

void SavedGame::write(const std::string& text) {
    // What is there now decides whether it may be replaced: one that does not restore is kept
    // first, one that cannot be read is left alone. It is a few hundred bytes, read once a move.
    Board board;
    int32_t score = 0;
    read(board, score);
    if (!file_.prepareReplace()) return;
    file_.noteWrite(ValueMapJsonHelper::saveStringWithFileName(kFileName, text));
}

}  // namespace numora
