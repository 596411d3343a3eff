// What one frame of the game costs, with the real application on the offscreen backend (540 x 960,
// a 9:16 phone): the logic of a frame during a merge cycle on a full board (touch dispatch,
// actions, the cycle's model steps, every tile's glide), the drawing of such a frame (flattening
// the scene, then the software renderer), and the logic of an idle frame in headless stepping.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>
#include "board/GridNode.h"
#include "engine/scene/input/EventDispatcher.h"
#include "engine/platform/offscreen/OffscreenPlatform.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "model/GridModel.h"
#include "screens/GameLayer.h"
#include "screens/MenuNode.h"
#include "screens/NumoraApplication.h"

namespace {

using engine::Director;
using engine::Vec2;

// The game started in a fresh data folder, past the menu, on a full board.
class RunningGame {
  public:
    RunningGame() : platform(540, 960, "bench") {
        dir = std::filesystem::temp_directory_path() / ("numora-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        engine::FileUtils::shared().setWritablePath(dir.string());
        engine::FileUtils::shared().setAssetSearchPaths({NUMORA_BENCH_ASSETS_DIR});
        engine::SettingsStore::shared().reload();
        app = numora::NumoraApplication::nativeStart();
        platform.launch(*app);
        layer()->getMenuNode()->deactivate();
        layer()->startGame(false);
        Director::shared().stepFrames(60);
    }
    ~RunningGame() {
        Director::shared().reset();
        app.reset();
        std::filesystem::remove_all(dir);
    }

    numora::GameLayer* layer() const {
        return static_cast<numora::GameLayer*>(Director::shared().getRunningScene()->getChildren().front());
    }
    numora::GridNode* grid() const { return layer()->getGridNode(); }

    // Lays out the prepared board of 1s (the biggest group the game knows: 16 of the 25 cells
    // merge, so every column falls and refills) and releases on its corner.
    void commitBigMerge() {
        auto* model = numora::GridModel::getInstance();
        model->createTutorial();
        grid()->resetGrid();
        grid()->updateTiles();
        Director::shared().stepFrame();
        const Vec2 corner =
            grid()->convertToWorldSpace(grid()->getTileCoordinatesForTilePosition(Vec2(0, 0)));
        auto& input = engine::EventDispatcher::shared();
        input.queueTouch(engine::TouchPhase::BEGAN, 1, corner);
        Director::shared().stepFrame();
        input.queueTouch(engine::TouchPhase::ENDED, 1, corner);
    }

    std::filesystem::path dir;
    engine::OffscreenPlatform platform;
    std::unique_ptr<numora::NumoraApplication> app;
};

// Logic of every frame from the release to the settled board, averaged per frame.
void BM_MergeCycleFrameLogic(benchmark::State& state) {
    RunningGame game;
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        game.commitBigMerge();
        state.ResumeTiming();
        do {
            Director::shared().stepFrame();
            ++frames;
        } while (game.grid()->areTilesUpdating());
    }
    state.counters["frames_per_cycle"] = benchmark::Counter(static_cast<double>(frames) / state.iterations());
    state.counters["per_frame"] = benchmark::Counter(
        static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MergeCycleFrameLogic)->Unit(benchmark::kMillisecond);

// A frame in the middle of that cycle (merged tiles sliding, columns falling), drawn.
void BM_MergeCycleFrameFlatten(benchmark::State& state) {
    RunningGame game;
    game.commitBigMerge();
    Director::shared().stepFrames(8);
    for (auto _ : state) benchmark::DoNotOptimize(Director::shared().buildDrawList());
}
BENCHMARK(BM_MergeCycleFrameFlatten)->Unit(benchmark::kMicrosecond);

void BM_MergeCycleFrameDraw(benchmark::State& state) {
    RunningGame game;
    game.commitBigMerge();
    Director::shared().stepFrames(8);
    for (auto _ : state) game.platform.renderNow();
}
BENCHMARK(BM_MergeCycleFrameDraw)->Unit(benchmark::kMillisecond);

// Headless stepping of a settled game: the engine's per-frame logic with 25 tiles, the grid, the
// HUD and the layer scheduled, and nothing drawn.
void BM_IdleFrameHeadless(benchmark::State& state) {
    RunningGame game;
    for (auto _ : state) Director::shared().stepFrame();
}
BENCHMARK(BM_IdleFrameHeadless)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
