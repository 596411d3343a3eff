#pragma once

#include <SDL.h>

#include <cstdint>

// A hidden window of the given pixel size with SDL's GPU renderer, when there is a display (the
// renderer stays null otherwise). The render benchmarks draw into it.
struct GpuWindow {
    GpuWindow(int width, int height) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        window = SDL_CreateWindow("bench", 0, 0, width, height, SDL_WINDOW_HIDDEN);
        if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    }
    ~GpuWindow() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    GpuWindow(const GpuWindow&) = delete;
    GpuWindow& operator=(const GpuWindow&) = delete;
    // Waits until the GPU has drawn everything queued: reading a pixel back has to.
    void finish() const {
        uint32_t pixel;
        SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    }
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
};
