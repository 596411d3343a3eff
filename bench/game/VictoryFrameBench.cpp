// The game's worst frame: the victory dialog raining confetti at its steady rate over a full
// board, with the real application at 540 x 960 (a 9:16 phone). Its logic (the layer's step,
// the spawn and a step for every piece, the tiles, the actions) and its drawing are measured
// apart; the drawing on the offscreen backend (SDL's software renderer) and on the window's GPU
// renderer (a hidden window; skipped without a display: run under xvfb-run).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>
#include "EngineGpu.h"
#include "GpuWindow.h"
#include "PlainScene.h"
#include "RatioReporter.h"
#include "board/GridNode.h"
#include "engine/base/Random.h"
#include "engine/scene/input/EventDispatcher.h"
#include "engine/platform/offscreen/OffscreenPlatform.h"
#include "engine/platform/sdl/SdlRenderTarget.h"
#include "engine/platform/sdl/SdlRenderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "model/GridModel.h"
#include "screens/GameLayer.h"
#include "screens/NumoraApplication.h"
#include "screens/VictoryNode.h"

namespace {

using engine::Director;
using engine::Vec2;

constexpr int kWidth = 540;
constexpr int kHeight = 960;
// A piece lives at most (visible height + 51) frames: after that many the rain is steady.
constexpr int kWarmUpFrames = 60 * 12;

// [y][x], bottom row first: two 10s to merge into the first 11, nothing else matching after.
constexpr int kBoard[5][5] = {
    {10, 10, 3, 8, 7}, {4, 9, 2, 7, 2}, {9, 8, 3, 9, 4}, {2, 6, 2, 4, 5}, {3, 7, 5, 2, 2},
};

// The game resumed on a full board, won, and left raining until the confetti is steady.
class VictoryScreen {
  public:
    VictoryScreen() : platform(kWidth, kHeight, "bench") {
        dir = std::filesystem::temp_directory_path() / ("numora-bench-victory-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        engine::FileUtils::shared().setWritablePath(dir.string() + "/");
        engine::FileUtils::shared().setAssetSearchPaths({NUMORA_BENCH_ASSETS_DIR});
        engine::SettingsStore::shared().reload();
        engine::Random::shared().seed(11);
        writeSavedGame();
        app = numora::NumoraApplication::nativeStart();
        platform.launch(*app);
        Director::shared().stepFrames(60);
        const Vec2 corner =
            grid()->convertToWorldSpace(grid()->getTileCoordinatesForTilePosition(Vec2(0, 0)));
        auto& input = engine::EventDispatcher::shared();
        input.queueTouch(engine::TouchPhase::BEGAN, 1, corner);
        Director::shared().stepFrame();
        input.queueTouch(engine::TouchPhase::ENDED, 1, corner);
        for (int i = 0; i < 600 && !victory()->isVisible(); ++i) Director::shared().stepFrame();
        Director::shared().stepFrames(kWarmUpFrames);
        platform.waitForCaptures();
    }
    ~VictoryScreen() {
        Director::shared().reset();
        app.reset();
        std::filesystem::remove_all(dir);
    }

    numora::GameLayer* layer() const {
        return static_cast<numora::GameLayer*>(Director::shared().getRunningScene()->getChildren().front());
    }
    numora::GridNode* grid() const { return layer()->getGridNode(); }
    numora::VictoryNode* victory() const { return layer()->getVictoryNode(); }
    double pieces() const { return static_cast<double>(victory()->getConfettiNodes()->size()); }

    std::filesystem::path dir;
    engine::OffscreenPlatform platform;
    std::unique_ptr<numora::NumoraApplication> app;

  private:
    static void writeSavedGame() {
        numora::GridModel& m = *numora::GridModel::getInstance();
        m.createTutorial();
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) m.setNumberForCellId(5 * y + x + 1, kBoard[y][x]);
        m.setHigherCellNumber(10);
        m.save();
        m.resetModel();
    }
};

// One frame's logic at the steady rain: spawning, every piece's step, tiles, actions, autorelease.
void BM_VictoryFrameLogic(benchmark::State& state) {
    VictoryScreen screen;
    if (!screen.victory()->isVisible()) {
        state.SkipWithError("the victory dialog did not open");
        return;
    }
    for (auto _ : state) Director::shared().stepFrame();
    state.counters["confetti"] = screen.pieces();
}
BENCHMARK(BM_VictoryFrameLogic)->Unit(benchmark::kMicrosecond);

// Flattening that scene into the draw list (the part of drawing that is ours on every backend).
void BM_VictoryFrameFlatten(benchmark::State& state) {
    VictoryScreen screen;
    for (auto _ : state) benchmark::DoNotOptimize(Director::shared().buildDrawList().quads.size());
    state.counters["confetti"] = screen.pieces();
    state.counters["quads"] = static_cast<double>(Director::shared().buildDrawList().quads.size());
}
BENCHMARK(BM_VictoryFrameFlatten)->Unit(benchmark::kMicrosecond);

// The whole drawing on the offscreen backend: flatten, then SDL's software renderer.
void BM_VictoryFrameDrawOffscreen(benchmark::State& state) {
    VictoryScreen screen;
    for (auto _ : state) screen.platform.renderNow();
    state.counters["confetti"] = screen.pieces();
    state.counters["culled"] =
        static_cast<double>(screen.platform.target()->renderer().lastFrameStats().culled);
}
BENCHMARK(BM_VictoryFrameDrawOffscreen)->Unit(benchmark::kMillisecond);

// The same with every quad drawn, those that cannot show too (the panel hides most of the board
// and the confetti behind it; pieces drift off the sides).
void BM_VictoryFrameDrawOffscreenEveryQuad(benchmark::State& state) {
    VictoryScreen screen;
    screen.platform.target()->renderer().setCullsOverdraw(false);
    for (auto _ : state) screen.platform.renderNow();
}
BENCHMARK(BM_VictoryFrameDrawOffscreenEveryQuad)->Unit(benchmark::kMillisecond);

// The same frame held by a plain SDL program at its best (PlainScene: quads converted once, one
// geometry call per run of a texture) on SDL's software renderer, as the offscreen backend uses.
void BM_VictoryFramePlainOffscreen(benchmark::State& state) {
    VictoryScreen screen;
    timePlainSoftware(state, Director::shared().buildDrawList(), screen.platform.target()->pixelsPerPoint(),
                      kWidth, kHeight);
}
BENCHMARK(BM_VictoryFramePlainOffscreen)->Unit(benchmark::kMillisecond);

// The same frame through the window's path: SDL's GPU renderer on a hidden 540 x 960 window,
// waiting each time until the GPU has drawn it (skipped without a display: run under xvfb-run).
void BM_VictoryFrameDrawWindow(benchmark::State& state) {
    VictoryScreen screen;
    timeEngineGpu(state, screen.platform.target()->pixelsPerPoint(), kWidth, kHeight);
    state.counters["confetti"] = screen.pieces();
}
BENCHMARK(BM_VictoryFrameDrawWindow)->Unit(benchmark::kMillisecond);

void BM_VictoryFrameDrawWindowEveryQuad(benchmark::State& state) {
    VictoryScreen screen;
    timeEngineGpu(state, screen.platform.target()->pixelsPerPoint(), kWidth, kHeight, false);
}
BENCHMARK(BM_VictoryFrameDrawWindowEveryQuad)->Unit(benchmark::kMillisecond);

void BM_VictoryFramePlainWindow(benchmark::State& state) {
    VictoryScreen screen;
    timePlainGpu(state, Director::shared().buildDrawList(), screen.platform.target()->pixelsPerPoint(),
                 kWidth, kHeight);
}
BENCHMARK(BM_VictoryFramePlainWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(
        "Victory with confetti over a full board at 540 x 960, ms a frame (plain: SDL at its "
        "best on the same quads)",
        {{"offscreen (software renderer)", "BM_VictoryFrameDrawOffscreen", "BM_VictoryFramePlainOffscreen"},
         {"window (GPU renderer)", "BM_VictoryFrameDrawWindow", "BM_VictoryFramePlainWindow"},
         {"offscreen, hidden quads left out vs drawn", "BM_VictoryFrameDrawOffscreen",
          "BM_VictoryFrameDrawOffscreenEveryQuad"},
         {"window, hidden quads left out vs drawn", "BM_VictoryFrameDrawWindow",
          "BM_VictoryFrameDrawWindowEveryQuad"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
