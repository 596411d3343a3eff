// N tinted, rotated sprites drawn offscreen at 540 x 960: through the engine (scene -> draw list
// -> batched SDL_RenderGeometry) and as the same quads through a plain SDL_RenderGeometry loop,
// one call a quad or all in one call. Prints the engine / plain ratio for each N at the end.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EngineGpu.h"
#include "GpuWindow.h"
#include "RatioReporter.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/platform/offscreen/OffscreenPlatform.h"
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/platform/sdl/SdlRenderTarget.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/FileUtils.h"

using namespace engine;

namespace {

// Each benchmark builds the same scene through EngineScene and then times it drawn by the engine
// or by plain SDL calls on the quads read back from the director's draw list. Vertices, indices
// and textures are prepared before the timed loop, so a plain frame costs a clear, the geometry
// calls and the flush or wait that makes them run. The director and texture cache are shared by
// the whole process, so one EngineScene lives at a time and resets both as it comes and goes. The
// reporter pairs the runs by their names, which therefore have to keep to the pattern it looks up.
constexpr int kWidth = 540;
constexpr int kHeight = 960;

// A 100 x 100 pixel image (20 x 20 points), soft-edged so blending does real work.
std::string tileImagePath() {
    // Kept for the life of the process, so the picture is encoded once and later scenes only read
    // its path.
    static std::string path;
    if (!path.empty()) return path;
    path = (std::filesystem::temp_directory_path() / "numora-bench-tile.png").string();
    Image image;
    image.width = image.height = 100;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            // Distance in pixels to the nearest border: 0 on the rim, 49 in the middle. Alpha
            // climbs by 20 a pixel from 40, so it is 240 at distance 10, and at 11 the sum 260 is
            // capped to 255; from there inwards the tile is opaque.
            int edge = std::min(std::min(x, 99 - x), std::min(y, 99 - y));
            uint8_t a = static_cast<uint8_t>(std::min(255, 40 + edge * 20));
            image.pixels.insert(image.pixels.end(), {255, 255, 255, a});
        }
    }
    ImageCodec::shared().encodePng(image, path);
    return path;
}

// The game's setup, then a scene of n sprites spread over the screen.
struct EngineScene {
    // Clears what an earlier benchmark left in the shared director and cache before setting up its
    // own. The platform exists before the visible size is asked for, since the sprites are spread
    // by that height.
    explicit EngineScene(int n) {
        Director& director = Director::shared();
        director.reset();
        director.setDesignResolutionSize(320, 480, ResolutionPolicy::FIXED_WIDTH);
        director.setContentScaleFactor(5);
        TextureCache::shared().removeAllTextures();
        offscreen = std::make_unique<OffscreenPlatform>(kWidth, kHeight);
        Scene* scene = Scene::create();
        Size visible = director.getVisibleSize();
        const std::string file = tileImagePath();
        for (int i = 0; i < n; ++i) {
            Sprite* s = Sprite::create(file);
            // Fixed strides in place of random numbers give every run the same layout. x stays
            // within 10 to 309; the visible height must be at least 21, or the remainder would be
            // taken by zero.
            s->setPosition(static_cast<float>((i * 37) % 300 + 10),
                           static_cast<float>((i * 53) % static_cast<int>(visible.height - 20) + 10));
            s->setRotation(static_cast<float>((i * 29) % 360));
            // The casts wrap on purpose of variety: sprite 37 gets red 259 - 256 = 3. Opacity runs
            // from 160 to 255, so nearly every sprite is translucent as a whole, on top of its
            // soft edge.
            s->setColor(Color3B(static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i * 3), 180));
            s->setOpacity(static_cast<uint8_t>(160 + i % 96));
            scene->addChild(s);
        }
        director.runWithScene(scene);
        // Drained only after the scene has its sprites and the director has the scene, so clearing
        // the pool is not part of a timed frame.
        AutoreleasePool::shared().drain();
    }
    // The platform is reset by hand because members are destroyed after this body: left to itself
    // it would outlive the clearing of the texture cache.
    ~EngineScene() {
        Director::shared().reset();
        offscreen.reset();
        TextureCache::shared().removeAllTextures();
    }
    std::unique_ptr<OffscreenPlatform> offscreen;
};

// SDL queues render commands; without the flush the loop could time the queueing and leave the
// drawing out.
void flush(OffscreenPlatform& offscreen) { SDL_RenderFlush(offscreen.target()->renderer().sdlRenderer()); }

void BM_Engine(benchmark::State& state) {
    EngineScene scene(static_cast<int>(state.range(0)));
    // One frame before timing starts, so first-use work such as texture upload stays out of the
    // measurement.
    scene.offscreen->renderNow();
    for (auto _ : state) {
        scene.offscreen->renderNow();
        flush(*scene.offscreen);
    }
    // Statistics of the last frame alone, so the counter is calls per frame and needs no division
    // by the iterations.
    state.counters["calls"] =
        static_cast<double>(scene.offscreen->target()->renderer().lastFrameStats().geometryCalls);
}

// The same quads, converted once, drawn with one SDL_RenderGeometry call each on a renderer of
// its own.
void BM_PlainLoop(benchmark::State& state) {
    EngineScene scene(static_cast<int>(state.range(0)));
    const DrawList& list = Director::shared().buildDrawList();
    const float s = scene.offscreen->target()->pixelsPerPoint();
    std::vector<SDL_Vertex> vertices;
    for (const DrawQuad& q : list.quads) {
        for (int i = 0; i < 4; ++i) {
            // Points become pixels and y is flipped, as SDL counts it downwards: at 540 / 320 =
            // 1.6875 pixels a point, y = 10 lands at 960 - 16.875 = 943.125.
            vertices.push_back(SDL_Vertex{{q.corners[i].x * s, kHeight - q.corners[i].y * s},
                                          {q.colors[i].r, q.colors[i].g, q.colors[i].b, q.colors[i].a},
                                          {q.uv[i].x, q.uv[i].y}});
        }
    }
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    // One texture serves all quads because every sprite comes from the same file. This needs a
    // non-empty list, and the scene must stay alive while the image is read.
    const Image& image = list.quads.front().texture->getImage();

    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                             image.width, image.height);
    SDL_UpdateTexture(texture, nullptr, image.pixels.data(), static_cast<int>(image.pitch()));
    // Textured geometry takes the texture's blend mode, not the renderer's draw blend mode.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    std::vector<int> allIndices;
    for (std::size_t q = 0; q < list.quads.size(); ++q) {
        // Each quad owns four vertices, so its indices shift by 4q: quad 2 gives 8, 9, 10, 8, 10,
        // 11.
        for (int i : indices) allIndices.push_back(static_cast<int>(q * 4) + i);
    }
    const bool batched = state.range(1) != 0;
    for (auto _ : state) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        if (batched) {
            SDL_RenderGeometry(renderer, texture, vertices.data(), static_cast<int>(vertices.size()),
                               allIndices.data(), static_cast<int>(allIndices.size()));
        } else {
            for (std::size_t q = 0; q < list.quads.size(); ++q) {
                // The pointer moves to the quad's first vertex, so the same six local indices fit
                // each call.
                SDL_RenderGeometry(renderer, texture, &vertices[q * 4], 4, indices, 6);
            }
        }
        SDL_RenderFlush(renderer);
    }
    // The texture goes before its renderer, which would otherwise free it first, and the surface
    // last, as the software renderer draws into it.
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

void BM_EngineGpu(benchmark::State& state) {
    EngineScene scene(static_cast<int>(state.range(0)));
    timeEngineGpu(state, scene.offscreen->target()->pixelsPerPoint(), kWidth, kHeight);
}

void BM_PlainLoopGpu(benchmark::State& state) {
    EngineScene scene(static_cast<int>(state.range(0)));
    GpuWindow gpu(kWidth, kHeight);
    // Leaves before any texture is made. The run is marked as an error, so TimesReporter stores no
    // time for it and the GPU table gets no row from it.
    if (!gpu.renderer) {
        state.SkipWithError("no GPU renderer (no display)");
        return;
    }
    const DrawList& list = Director::shared().buildDrawList();
    const float s = scene.offscreen->target()->pixelsPerPoint();
    std::vector<SDL_Vertex> vertices;
    for (const DrawQuad& q : list.quads) {
        for (int i = 0; i < 4; ++i) {
            vertices.push_back(SDL_Vertex{{q.corners[i].x * s, kHeight - q.corners[i].y * s},
                                          {q.colors[i].r, q.colors[i].g, q.colors[i].b, q.colors[i].a},
                                          {q.uv[i].x, q.uv[i].y}});
        }
    }
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    const Image& image = list.quads.front().texture->getImage();
    SDL_Texture* texture = SDL_CreateTexture(gpu.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                             image.width, image.height);
    SDL_UpdateTexture(texture, nullptr, image.pixels.data(), static_cast<int>(image.pitch()));
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    for (auto _ : state) {
        SDL_SetRenderDrawColor(gpu.renderer, 0, 0, 0, 255);
        SDL_RenderClear(gpu.renderer);
        for (std::size_t q = 0; q < list.quads.size(); ++q) {
            SDL_RenderGeometry(gpu.renderer, texture, &vertices[q * 4], 4, indices, 6);
        }
        // Inside the loop, so each iteration includes the GPU's drawing and not just the
        // submission.
        gpu.finish();
    }
    // Must come before gpu leaves scope, as its destructor destroys the renderer that owns this
    // texture.
    SDL_DestroyTexture(texture);
}

// Untextured quads: no texture at all, or a 1 x 1 white texture so they could batch with sprites.
void BM_Untextured(benchmark::State& state, bool whiteTexture) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    // Used by the variant without a texture; the white texture carries the same mode, so both
    // variants blend.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_Texture* white = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
    // All bits set reads as opaque white in any channel order, and multiplying by white leaves the
    // vertex colours as they are.
    const uint32_t pixel = 0xffffffffu;
    SDL_UpdateTexture(white, nullptr, &pixel, 4);
    SDL_SetTextureBlendMode(white, SDL_BLENDMODE_BLEND);
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        // Already in output pixels with y down. The largest corners are 479 + 60 = 539 and 899 +
        // 60 = 959, so no quad is clipped.
        float x = static_cast<float>((i * 37) % 480), y = static_cast<float>((i * 53) % 900);
        SDL_Color c{static_cast<Uint8>(i * 7), 200, 90, 200};
        int base = static_cast<int>(vertices.size());
        vertices.push_back({{x, y}, c, {0, 0}});
        vertices.push_back({{x + 60, y}, c, {1, 0}});
        vertices.push_back({{x + 60, y + 60}, c, {1, 1}});
        vertices.push_back({{x, y + 60}, c, {0, 1}});
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    for (auto _ : state) {
        SDL_RenderClear(renderer);
        SDL_RenderGeometry(renderer, whiteTexture ? white : nullptr, vertices.data(),
                           static_cast<int>(vertices.size()), indices.data(),
                           static_cast<int>(indices.size()));
        SDL_RenderFlush(renderer);
    }
    SDL_DestroyTexture(white);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

// The engine / plain table for each renderer, once everything ran.
class SpriteRatioReporter : public TimesReporter {
  public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* backend : {"", "Gpu"}) {
            struct Row {
                std::string name;
                double engine, plain;
            };
            // Keyed by number so that rows come out as 100, 500, 1000, 2000; the names themselves
            // sort as text, with 1000 before 500.
            std::multimap<int, Row> rows;
            const std::string enginePrefix = std::string("BM_Engine") + backend + "/";
            for (const auto& [name, engineTime] : times()) {
                // A prefix test. The slash in the prefix keeps "BM_EngineGpu/100" out of the
                // software table.
                if (name.rfind(enginePrefix, 0) != 0) continue;
                std::string n = name.substr(enginePrefix.size());
                // The plain loop at its best: one call a quad or one call for all, whichever is faster.
                double best = 0.0;
                // Software plain runs end in /0 or /1, as in "BM_PlainLoop/100/1"; GPU ones have
                // no second argument and match the empty variant.
                for (const char* variant : {"", "/0", "/1"}) {
                    auto plain = times().find(std::string("BM_PlainLoop") + backend + "/" + n + variant);
                    if (plain != times().end() && (best == 0.0 || plain->second < best)) best = plain->second;
                }
                // Zero means no plain time was found, for instance when a filter left those runs
                // out; a ratio would have nothing to divide by.
                if (best == 0.0) continue;
                rows.emplace(std::stoi(n.substr(0, n.find('/'))), Row{name, engineTime, best});
            }
            if (rows.empty()) continue;
            std::printf("\n%s renderer, times in ms (plain: the faster of one call a quad and one for all)\n",
                        *backend ? "GPU" : "software");
            std::printf("%8s %12s %12s %8s\n", "sprites", "engine", "plain", "ratio");
            for (const auto& [n, row] : rows) {
                std::printf("%8d %12.3f %12.3f %8.3f\n", n, row.engine, row.plain, row.engine / row.plain);
            }
        }
    }

};

}  // namespace

// The reporter prints times in each run's own unit under a heading that says ms, so the runs it
// compares need kMillisecond.
BENCHMARK(BM_Engine)->Arg(100)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
// The product gives eight runs: each sprite count with 0 for a call a quad and 1 for a single
// call.
BENCHMARK(BM_PlainLoop)->ArgsProduct({{100, 500, 1000, 2000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineGpu)->Arg(100)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoopGpu)->Arg(100)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Untextured, no_texture, false)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Untextured, white_texture, true)->Arg(500)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Comes before the benchmarks run, because the first EngineScene encodes its tile through the
    // shared codec.
    ImageCodec::install(std::make_unique<SdlImageCodec>());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SpriteRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
