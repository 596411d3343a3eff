// Feeds savedata.json to GridModel::restoreGameFromSaveDataIfPresent and checks the board after.
//
// The first byte picks the mode:
//   even: the rest of the input is the file, as it is;
//   odd:  the rest is the saved-game text, wrapped in a file with its correct salted hash, so
//         the board checks behind the hash are reached.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "FuzzScratch.h"
#include "engine/base/Value.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "model/GridModel.h"
#include "persist/ValueMapJsonHelper.h"

namespace {

using numora::GridModel;

void fail(const char* what) {
    std::fprintf(stderr, "model invariant broken: %s\n", what);
    std::abort();
}

const std::string& writableDir() {
    static const std::string dir = [] {
        std::string path = fuzzsupport::scratchFolder("savedata");
        // Atomic but not flushed to disk: every restore may raise a record, and every round trip
        // saves, thousands of times a second.
        engine::FileUtils::shared().setDurableWrites(false);
        engine::FileUtils::shared().setWritablePath(path);
        engine::SettingsStore::shared().reload();
        return path;
    }();
    return dir;
}

struct Snapshot {
    GridModel::IdGrid grid;
    engine::ValueMapIntKey numbers;
    int lastCellId, higher, score;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(GridModel& model) {
    return {model.getIdGrid(), model.getCellNumbers(), model.getLastCellId(), model.getHigherCellNumber(),
            model.getCurrentScore()};
}

void checkInvariants(GridModel& model) {
    const GridModel::IdGrid grid = model.getIdGrid();
    if (grid.size() != 5) fail("grid has not 5 rows");
    std::set<int32_t> seen;
    size_t tiles = 0;
    for (const auto& row : grid) {
        if (row.size() != 5) fail("row has not 5 cells");
        for (int32_t id : row) {
            if (id == 0) continue;
            ++tiles;
            if (!seen.insert(id).second) fail("id in two cells");
            int32_t number = model.getNumberForCellId(id);
            if (number < 1) fail("tile without a number");
            if (id > model.getLastCellId()) fail("id above lastCellId");
            if (number > model.getHigherCellNumber()) fail("number above the higher number");
        }
    }
    if (model.getCellNumbers().count(0) != 0) fail("id 0 has a number");
    if (model.getCellNumbers().size() != tiles) fail("numbers for ids not on the board");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string path = writableDir() + GridModel::kSaveFileName;
    std::string payload(reinterpret_cast<const char*>(data) + 1, size - 1);

    std::string file = payload;
    if (data[0] & 1) {
        engine::ValueMap document;
        document["hash"] = engine::Value(GridModel::getHashForKeyValue(NUMORA_SALT_SAVED_GAME, payload));
        document["savedata"] = engine::Value(payload);
        file = numora::ValueMapJsonHelper::getJsonStringFromValue(engine::Value(std::move(document)));
    }
    if (!engine::FileUtils::shared().writeStringToFile(file, path)) fail("cannot write the saved game");

    GridModel& model = *GridModel::getInstance();
    model.createTutorial();
    model.setCurrentScore(17);
    const Snapshot before = snapshot(model);
    bool restored = model.restoreGameFromSaveDataIfPresent();
    if (!restored && !(snapshot(model) == before)) fail("failed restore changed the model");
    checkInvariants(model);
    if (restored) {
        // What was restored must save and restore to the same board.
        const Snapshot after = snapshot(model);
        model.save();
        model.resetModel();
        if (!model.restoreGameFromSaveDataIfPresent()) fail("saved game does not restore");
        if (!(snapshot(model) == after)) fail("round trip changed the board");
    }
    return 0;
}
