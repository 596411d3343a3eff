#pragma once

// Times the engine's GPU path on whatever scene the director runs: the scene flattened into the
// draw list and drawn by our SDL renderer into a hidden window, waiting each frame until the GPU
// has drawn it. The first frame (the uploads) is not counted. Skipped without a display.

#include <benchmark/benchmark.h>

#include <SDL.h>

#include "GpuWindow.h"
#include "engine/platform/sdl/SdlRenderer.h"
#include "engine/scene/Director.h"

// `cullsOverdraw` false draws every quad, hidden or not (what leaving them out saves).
inline void timeEngineGpu(benchmark::State& state, float pixelsPerPoint, int width, int height,
                          bool cullsOverdraw = true) {
    GpuWindow gpu(width, height);
    if (!gpu.renderer) {
        state.SkipWithError("no GPU renderer (no display: run under xvfb-run)");
        return;
    }
    engine::SdlRenderer renderer(gpu.renderer);
    renderer.setCullsOverdraw(cullsOverdraw);
    engine::Director& director = engine::Director::shared();
    renderer.draw(director.buildDrawList(), pixelsPerPoint);
    gpu.finish();
    for (auto _ : state) {
        renderer.draw(director.buildDrawList(), pixelsPerPoint);
        gpu.finish();
    }
    state.counters["calls"] = static_cast<double>(renderer.lastFrameStats().geometryCalls);
    state.counters["culled"] = static_cast<double>(renderer.lastFrameStats().culled);
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(gpu.renderer, &info) == 0) state.SetLabel(info.name);
}
