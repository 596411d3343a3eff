#pragma once

// The plain SDL loop the benchmarks hold the engine against: the quads of a frame's draw list as
// a plain SDL program at its best would hold them.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "GpuWindow.h"
#include "engine/render/DrawList.h"
#include "engine/render/Texture.h"

namespace plainscene {

inline bool opaqueTexture(const engine::Texture* texture) {
#ifdef NUMORA_BENCH_BASELINE
    (void)texture;
    return false;
#else
    return texture->isOpaque();
#endif
}

}  // namespace plainscene

// The quads of a draw list as a plain SDL program would hold them: converted once, uploaded in
// the renderer's pixel order, one geometry call per run of one texture and blend mode.
class PlainScene {
  public:
    // `s`: output pixels per point; `outputHeight`: the target's height in pixels (y points up in
    // the draw list, down in SDL); `software`: take the software renderer's fast paths.
    PlainScene(SDL_Renderer* renderer, const engine::DrawList& list, float s, int outputHeight, bool software)
        : renderer_(renderer) {
        const float h = static_cast<float>(outputHeight);
        for (const engine::DrawQuad& q : list.quads) {
            SDL_Texture* texture = q.texture ? upload(q.texture) : nullptr;
            const bool opaque = q.texture && plainscene::opaqueTexture(q.texture) && q.colors[0].a == 255 &&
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
    static bool isRectangle(const SDL_Vertex* v, const engine::DrawQuad& q, const SDL_Texture* texture) {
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
    SDL_Texture* upload(const engine::Texture* source) {
        auto it = textures_.find(source);
        if (it != textures_.end()) return it->second;
        const engine::Image& image = source->getImage();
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
    std::map<const engine::Texture*, SDL_Texture*> textures_;
};

// Times the plain loop drawing `list` (output `pixelsPerPoint`, `width` x `height` pixels) on
// SDL's software renderer into a surface, as the offscreen backend draws.
inline void timePlainSoftware(benchmark::State& state, const engine::DrawList& list, float pixelsPerPoint,
                              int width, int height) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    {
        PlainScene plain(renderer, list, pixelsPerPoint, height, true);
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

// The same on SDL's GPU renderer in a hidden window, waiting each frame until the GPU has drawn
// it; skipped without a display.
inline void timePlainGpu(benchmark::State& state, const engine::DrawList& list, float pixelsPerPoint, int width,
                         int height) {
    GpuWindow gpu(width, height);
    if (!gpu.renderer) {
        state.SkipWithError("no GPU renderer (no display: run under xvfb-run)");
        return;
    }
    SDL_SetRenderDrawBlendMode(gpu.renderer, SDL_BLENDMODE_BLEND);
    PlainScene plain(gpu.renderer, list, pixelsPerPoint, height, false);
    plain.draw();
    gpu.finish();
    for (auto _ : state) {
        plain.draw();
        gpu.finish();
    }
    state.counters["calls"] = static_cast<double>(plain.calls());
}
