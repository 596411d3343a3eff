// The game-like scene (GameScene.h) at 540 x 960: drawn by the engine and, from the same quads,
// by a plain SDL loop at its best (quads converted once, one SDL_RenderGeometry call per run of
// one texture, rectangles split so the software renderer copies them), on the software renderer
// and on the GPU one (when there is a display). Also: the first frame from cold (decode,
// shrink, upload), the font page's shrink, and the allocations of an idle headless frame.
// Prints engine / plain ratios at the end.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "GameScene.h"
#include "EngineGpu.h"
#include "GpuWindow.h"
#include "PlainScene.h"
#include "RatioReporter.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/platform/offscreen/OffscreenPlatform.h"
#ifndef NUMORA_BENCH_BASELINE
#include "engine/platform/sdl/SdlImageCodec.h"
#endif
#include "engine/platform/sdl/SdlRenderTarget.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/ImageResampler.h"
#include "engine/storage/FileUtils.h"

// [SECTION] Counting allocator: every operator new in the process, and the bytes it holds.

namespace {
std::atomic<long long> gAllocations{0};
std::atomic<long long> gLiveBytes{0};
std::atomic<long long> gPeakBytes{0};

void* counted(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    long long live = gLiveBytes.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                     static_cast<long long>(malloc_usable_size(p));
    long long peak = gPeakBytes.load();
    while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live)) {
    }
    return p;
}
void uncounted(void* p) noexcept {
    if (!p) return;
    gLiveBytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
    std::free(p);
}
}  // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }

using namespace engine;

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;

// The same program measures the tree before the render work (NUMORA_BENCH_BASELINE): what that
// tree lacked is stood in for here.
void installCodec(bool on) {
#ifdef NUMORA_BENCH_BASELINE
    (void)on;
#else
    if (on)
        ImageCodec::install(std::make_unique<SdlImageCodec>());
    else
        ImageCodec::install(nullptr);
#endif
}

// The game's setup (design 320 wide, 5 file pixels a point) on a 540 x 960 offscreen surface.
struct EngineSetup {
    EngineSetup() {
        Director& director = Director::shared();
        director.reset();
        TextureCache::shared().removeAllTextures();
        BitmapFont::purgeCache();
        FileUtils::shared().setAssetSearchPaths({NUMORA_BENCH_ASSETS_DIR});
        offscreen = std::make_unique<OffscreenPlatform>(kWidth, kHeight);
        director.setDesignResolutionSize(320, 480, ResolutionPolicy::FIXED_WIDTH);
        director.setContentScaleFactor(5);
    }
    ~EngineSetup() {
        Director::shared().reset();
        offscreen.reset();
        TextureCache::shared().removeAllTextures();
        BitmapFont::purgeCache();
    }
    void build(bool alternate, bool atlas = true) {
        if (atlas) benchscene::packAtlas();
        Director::shared().runWithScene(benchscene::buildGameScene(alternate));
        AutoreleasePool::shared().drain();
    }
    float pixelsPerPoint() const { return offscreen->target()->pixelsPerPoint(); }
    std::unique_ptr<OffscreenPlatform> offscreen;
};

// [SECTION] Frames of the scene

// Arg 0: confetti of one picture; 1: confetti alternating between two pictures.
void BM_SceneEngine(benchmark::State& state) {
    EngineSetup setup;
    setup.build(state.range(0) != 0);
    SDL_Renderer* sdl = setup.offscreen->target()->renderer().sdlRenderer();
    setup.offscreen->renderNow();
    for (auto _ : state) {
        setup.offscreen->renderNow();
        SDL_RenderFlush(sdl);
    }
    const auto& stats = setup.offscreen->target()->renderer().lastFrameStats();
    state.counters["calls"] = static_cast<double>(stats.geometryCalls);
    state.counters["quads"] = static_cast<double>(stats.quads);
}

// The engine's own share of a frame: the scene flattened to the draw list.
void BM_SceneDrawList(benchmark::State& state) {
    EngineSetup setup;
    setup.build(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(Director::shared().buildDrawList().quads.data());
}

void BM_ScenePlain(benchmark::State& state) {
    EngineSetup setup;
    setup.build(state.range(0) != 0);
    timePlainSoftware(state, Director::shared().buildDrawList(), setup.pixelsPerPoint(), kWidth, kHeight);
}

void BM_SceneEngineGpu(benchmark::State& state) {
    EngineSetup setup;
    setup.build(state.range(0) != 0);
    timeEngineGpu(state, setup.pixelsPerPoint(), kWidth, kHeight);
}

void BM_ScenePlainGpu(benchmark::State& state) {
    EngineSetup setup;
    setup.build(state.range(0) != 0);
    timePlainGpu(state, Director::shared().buildDrawList(), setup.pixelsPerPoint(), kWidth, kHeight);
}

// [SECTION] Start-up and memory

// From nothing loaded to the first frame drawn: decode, shrink, pack, build, upload, draw.
// Counts the largest heap (operator new) held on the way.
void BM_FirstFrameCold(benchmark::State& state) {
    long long peak = 0;
    for (auto _ : state) {
        EngineSetup setup;
        const long long before = gLiveBytes.load();
        gPeakBytes.store(before);
        setup.build(false);
        setup.offscreen->renderNow();
        peak = std::max(peak, gPeakBytes.load() - before);
    }
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

// The font page (1024 x 2048) shrunk to 540 x 960's pixels per point.
void BM_ShrinkFontPage(benchmark::State& state) {
    installCodec(true);
    Image page;
    const std::string path = std::string(NUMORA_BENCH_ASSETS_DIR) + "Helvetica_Neue_Bold.png";
    if (!ImageCodec::shared().decode(path, page)) {
        state.SkipWithError("no font page (build numora_assets)");
        return;
    }
    const float factor = (540.0f / 320.0f) / 5.0f;
    const int w = static_cast<int>(std::lround(page.width * factor));
    const int h = static_cast<int>(std::lround(page.height * factor));
    long long peak = 0;
    for (auto _ : state) {
        const long long before = gLiveBytes.load();
        gPeakBytes.store(before);
        Image small = ImageResampler::resizeArea(page, w, h);
        benchmark::DoNotOptimize(small.pixels.data());
        peak = std::max(peak, gPeakBytes.load() - before);
    }
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    installCodec(false);
}

// Headless frames with nothing moving: no frame is drawn (no capture asked), so a frame is
// input, actions, hooks and the pool. It should allocate nothing.
void BM_HeadlessIdleFrame(benchmark::State& state) {
    EngineSetup setup;
    setup.build(false);
    Director& director = Director::shared();
    director.stepFrames(10);
    const long long before = gAllocations.load();
    for (auto _ : state) director.stepFrame();
    const long long allocations = gAllocations.load() - before;
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) /
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

}  // namespace

BENCHMARK(BM_SceneEngine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneDrawList)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScenePlain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneEngineGpu)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScenePlainGpu)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrameCold)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ShrinkFontPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadlessIdleFrame)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::vector<RatioReporter::Row> rows;
    for (const char* backend : {"", "Gpu"}) {
        for (int alternate : {0, 1}) {
            const std::string suffix = std::string(backend) + "/" + std::to_string(alternate);
            rows.push_back({std::string(*backend ? "GPU" : "software") + ", confetti of " +
                                (alternate ? "two pictures, alternate" : "one picture"),
                            "BM_SceneEngine" + suffix, "BM_ScenePlain" + suffix});
        }
    }
    RatioReporter reporter(
        "Game-like scene at 540 x 960, times in ms (plain: SDL at its best on the same quads)", rows);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
