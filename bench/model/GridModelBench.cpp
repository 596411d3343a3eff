// Costs of the board rules and of the saved game. Everything but the file write should stay in
// the microseconds.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/base/Random.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "model/GridModel.h"
#include "persist/ValueMapJsonHelper.h"

namespace {

using numora::GridModel;

// Records and saved games go to a throw-away folder, never the player's data.
GridModel& freshModel() {
    static const bool ready = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "numora-bench-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) engine::FileUtils::shared().setWritablePath(made);
        engine::SettingsStore::shared().reload();
        engine::Random::shared().seed(42);
        return true;
    }();
    (void)ready;
    GridModel& model = *GridModel::getInstance();
    model.resetModel();
    return model;
}

engine::Vec2 at(int x, int y) { return engine::Vec2(static_cast<float>(x), static_cast<float>(y)); }

// Full board with no two equal orthogonal neighbours: the move test scans every cell.
void layOutCheckerboard(GridModel& model) {
    model.createTutorial();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) model.setNumberForCellId(5 * y + x + 1, (x + y) % 2 == 0 ? 1 : 2);
}

void BM_GroupSearchOfEighteen(benchmark::State& state) {
    GridModel& model = freshModel();
    model.createTutorial();  // 18 connected 1s
    for (auto _ : state) {
        auto group = model.getConnectedCellsForStartingPosition(at(2, 0), false, true);
        benchmark::DoNotOptimize(group.data());
    }
}
BENCHMARK(BM_GroupSearchOfEighteen);

void BM_GroupSearchTutorialFiltered(benchmark::State& state) {
    GridModel& model = freshModel();
    model.createTutorial();
    for (auto _ : state) {
        auto group = model.getConnectedCellsForStartingPosition(at(2, 0), true, true);
        benchmark::DoNotOptimize(group.data());
    }
}
BENCHMARK(BM_GroupSearchTutorialFiltered);

void BM_GroupSearchLoneTile(benchmark::State& state) {
    GridModel& model = freshModel();
    layOutCheckerboard(model);
    for (auto _ : state) {
        auto group = model.getConnectedCellsForStartingPosition(at(2, 2), false, true);
        benchmark::DoNotOptimize(group.data());
    }
}
BENCHMARK(BM_GroupSearchLoneTile);

void BM_IsAnyMoveAvailableNoMove(benchmark::State& state) {
    GridModel& model = freshModel();
    layOutCheckerboard(model);
    for (auto _ : state) benchmark::DoNotOptimize(model.isAnyMoveAvailable());
}
BENCHMARK(BM_IsAnyMoveAvailableNoMove);

void BM_ResetModel(benchmark::State& state) {
    GridModel& model = freshModel();
    for (auto _ : state) {
        model.resetModel();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ResetModel);

// Includes one resetModel per iteration (see BM_ResetModel for its share).
void BM_ExecuteJobsOnEmptyBoard(benchmark::State& state) {
    GridModel& model = freshModel();
    for (auto _ : state) {
        model.resetModel();
        model.executeJobs();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ExecuteJobsOnEmptyBoard);

void BM_Restore(benchmark::State& state) {
    GridModel& model = freshModel();
    model.createNewGame();
    model.save();
    for (auto _ : state) benchmark::DoNotOptimize(model.restoreGameFromSaveDataIfPresent());
}
BENCHMARK(BM_Restore);

// The jsoncpp share of a restore: the saved-game text of a full board, parsed and converted.
void BM_ParseSaveDataText(benchmark::State& state) {
    GridModel& model = freshModel();
    model.createNewGame();
    model.save();
    std::string file = engine::FileUtils::shared().getStringFromFile(
        engine::FileUtils::shared().getWritablePath() + GridModel::kSaveFileName);
    std::string saveData =
        engine::valueForKey(numora::ValueMapJsonHelper::getValueFromJsonString(file).asValueMap(), "savedata")
            .asString();
    for (auto _ : state)
        benchmark::DoNotOptimize(numora::ValueMapJsonHelper::getValueFromJsonString(saveData));
}
BENCHMARK(BM_ParseSaveDataText);

// The file is replaced atomically and synced to disk, so this is dominated by the file system.
void BM_SaveAndRestore(benchmark::State& state) {
    GridModel& model = freshModel();
    model.createNewGame();
    for (auto _ : state) {
        model.save();
        benchmark::DoNotOptimize(model.restoreGameFromSaveDataIfPresent());
    }
}
BENCHMARK(BM_SaveAndRestore)->Unit(benchmark::kMicrosecond);

}  // namespace
