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
bool opaqueTexture(const Texture* texture) {
#ifdef NUMORA_BENCH_BASELINE
    (void)texture;
    return false;
#else
    return texture->isOpaque();
#endif
}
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

// [SECTION] The plain SDL loop

// The quads of a draw list as a plain SDL program would hold them: converted once, uploaded in
// the renderer's pixel order, one geometry call per run of one texture and blend mode.
class PlainScene {
  public:
    PlainScene(SDL_Renderer* renderer, const DrawList& list, float s, bool software) : renderer_(renderer) {
        const float h = static_cast<float>(kHeight);
        for (const DrawQuad& q : list.quads) {
            SDL_Texture* texture = q.texture ? upload(q.texture) : nullptr;
            const bool opaque = q.texture && opaqueTexture(q.texture) && q.colors[0].a == 255 &&
                                q.colors[1].a == 255 && q.colors[2].a == 255 && q.colors[3].a == 255;
            const SDL_BlendMode blend = opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
            SDL_Vertex v[4];
            for (int i = 0; i < 4; ++i) {
                v[i] = SDL_Vertex{{q.corners[i].x * s, h - q.corners[i].y * s},
                                  {q.colors[i].r, q.colors[i].g, q.colors[i].b, q.colors[i].a},
                                  {q.uv[i].x, q.uv[i].y}};
            }
#ifndef NUMORA_BENCH_BASELINE
            // A GPU blends a gradient's corner colours faster than it samples its picture.
            if (!software && q.blendsCorners) {
                texture = nullptr;
                for (int i = 0; i < 4; ++i)
                    v[i].color = SDL_Color{q.cornerColors[i].r, q.cornerColors[i].g, q.cornerColors[i].b,
                                           q.cornerColors[i].a};
            }
            // A quad of one texel colour (the white dot) fills faster than it samples.
            if (software && q.flat) {
                texture = nullptr;
                for (SDL_Vertex& c : v) {
                    c.color.r = static_cast<Uint8>((c.color.r * q.flatColor.r + 127) / 255);
                    c.color.g = static_cast<Uint8>((c.color.g * q.flatColor.g + 127) / 255);
                    c.color.b = static_cast<Uint8>((c.color.b * q.flatColor.b + 127) / 255);
                    c.color.a = static_cast<Uint8>((c.color.a * q.flatColor.a + 127) / 255);
                }
            }
#endif
            if (runs_.empty() || runs_.back().texture != texture || runs_.back().blend != blend) {
                runs_.push_back(Run{texture, blend, {}, {}});
            }
            Run& run = runs_.back();
            const int base = static_cast<int>(run.vertices.size());
            if (software && isRectangle(v, q, texture)) {
                for (SDL_Vertex& c : v) {
                    c.position.x = std::round(c.position.x);
                    c.position.y = std::round(c.position.y);
                }
                for (int i : {3, 0, 1, 3, 1, 2}) run.indices.push_back(base + i);
            } else {
                for (int i : {0, 1, 2, 0, 2, 3}) run.indices.push_back(base + i);
            }
            run.vertices.insert(run.vertices.end(), v, v + 4);
        }
    }
    ~PlainScene() {
        for (auto& [source, texture] : textures_) SDL_DestroyTexture(texture);
    }
    void draw() {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        for (const Run& run : runs_) {
            if (run.texture) SDL_SetTextureBlendMode(run.texture, run.blend);
            SDL_RenderGeometry(renderer_, run.texture, run.vertices.data(),
                               static_cast<int>(run.vertices.size()), run.indices.data(),
                               static_cast<int>(run.indices.size()));
        }
    }
    std::size_t calls() const { return runs_.size(); }

  private:
    struct Run {
        SDL_Texture* texture;
        SDL_BlendMode blend;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
    };
    // Axis-aligned, one colour, whole texels: what the software renderer can copy.
    static bool isRectangle(const SDL_Vertex* v, const DrawQuad& q, const SDL_Texture* texture) {
        if (v[0].position.x != v[3].position.x || v[1].position.x != v[2].position.x ||
            v[0].position.y != v[1].position.y || v[2].position.y != v[3].position.y)
            return false;
        if (v[3].position.x > v[1].position.x || v[3].position.y > v[1].position.y) return false;
        for (int i = 1; i < 4; ++i) {
            if (v[i].color.r != v[0].color.r || v[i].color.g != v[0].color.g ||
                v[i].color.b != v[0].color.b || v[i].color.a != v[0].color.a)
                return false;
        }
        if (!texture) return true;
        const float tw = static_cast<float>(q.texture->getPixelsWide());
        const float th = static_cast<float>(q.texture->getPixelsHigh());
        for (float t : {q.uv[3].x * tw, q.uv[1].x * tw, q.uv[3].y * th, q.uv[1].y * th}) {
            if (std::fabs(t - std::round(t)) > 1e-3f) return false;
        }
        return true;
    }
    SDL_Texture* upload(const Texture* source) {
        auto it = textures_.find(source);
        if (it != textures_.end()) return it->second;
        const Image& image = source->getImage();
        SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                           image.width, image.height);
        std::vector<uint8_t> converted(image.pixels.size());
        SDL_ConvertPixels(image.width, image.height, SDL_PIXELFORMAT_RGBA32, image.pixels.data(),
                          static_cast<int>(image.pitch()), SDL_PIXELFORMAT_ARGB8888, converted.data(),
                          static_cast<int>(image.pitch()));
        SDL_UpdateTexture(t, nullptr, converted.data(), static_cast<int>(image.pitch()));
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        textures_[source] = t;
        return t;
    }

    SDL_Renderer* renderer_;
    std::vector<Run> runs_;
    std::map<const Texture*, SDL_Texture*> textures_;
};

// A hidden 540 x 960 window with SDL's GPU renderer, when there is a display.
struct GpuWindow {
    GpuWindow() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        window = SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
        if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    }
    ~GpuWindow() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // Waits until the GPU has drawn everything queued: reading a pixel back has to.
    void finish() const {
        uint32_t pixel;
        SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    }
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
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
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    {
        PlainScene plain(renderer, Director::shared().buildDrawList(), setup.pixelsPerPoint(), true);
        plain.draw();
        for (auto _ : state) {
            plain.draw();
            SDL_RenderFlush(renderer);
        }
        state.counters["calls"] = static_cast<double>(plain.calls());
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

void BM_SceneEngineGpu(benchmark::State& state) {
    EngineSetup setup;
    setup.build(state.range(0) != 0);
    GpuWindow gpu;
    if (!gpu.renderer) {
        state.SkipWithError("no GPU renderer (no display)");
        return;
    }
    SdlRenderer renderer(gpu.renderer);
    const float s = setup.pixelsPerPoint();
    renderer.draw(Director::shared().buildDrawList(), s);
    gpu.finish();
    for (auto _ : state) {
        renderer.draw(Director::shared().buildDrawList(), s);
        gpu.finish();
    }
    state.counters["calls"] = static_cast<double>(renderer.lastFrameStats().geometryCalls);
}

void BM_ScenePlainGpu(benchmark::State& state) {
    EngineSetup setup;
    setup.build(state.range(0) != 0);
    GpuWindow gpu;
    if (!gpu.renderer) {
        state.SkipWithError("no GPU renderer (no display)");
        return;
    }
    SDL_SetRenderDrawBlendMode(gpu.renderer, SDL_BLENDMODE_BLEND);
    PlainScene plain(gpu.renderer, Director::shared().buildDrawList(), setup.pixelsPerPoint(), false);
    plain.draw();
    gpu.finish();
    for (auto _ : state) {
        plain.draw();
        gpu.finish();
    }
    state.counters["calls"] = static_cast<double>(plain.calls());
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

// [SECTION] Report

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                times_[run.run_name.str()] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Iteration && !times_.count(run.run_name.str())) {
                times_[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf(
            "\nGame-like scene at 540 x 960, times in ms (plain: SDL at its best on the same quads)\n");
        std::printf("%-10s %-22s %10s %10s %8s\n", "renderer", "confetti", "engine", "plain", "ratio");
        for (const char* backend : {"", "Gpu"}) {
            for (int alternate : {0, 1}) {
                const std::string suffix = std::string(backend) + "/" + std::to_string(alternate);
                auto engine = times_.find("BM_SceneEngine" + suffix);
                auto plain = times_.find("BM_ScenePlain" + suffix);
                if (engine == times_.end() || plain == times_.end()) continue;
                std::printf("%-10s %-22s %10.3f %10.3f %8.3f\n", *backend ? "GPU" : "software",
                            alternate ? "two pictures, alternate" : "one picture", engine->second,
                            plain->second, engine->second / plain->second);
            }
        }
    }

  private:
    std::map<std::string, double> times_;
};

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
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
