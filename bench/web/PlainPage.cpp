// The page's yardstick: a plain SDL program built by the same web toolchain, with the same flags,
// that opens the same canvas, creates the same renderer and draws a gradient with a few dozen
// textured quads, then says when its first frame is drawn (as the game's page does). No engine,
// no assets: what any SDL page costs to start.
#include <SDL.h>
#include <emscripten.h>

#include <cstdio>

namespace {

SDL_Renderer* gRenderer = nullptr;
SDL_Texture* gGradient = nullptr;
SDL_Texture* gQuad = nullptr;
int gWidth = 0, gHeight = 0;
bool gFirst = true;

SDL_Texture* makeTexture(int w, int h, bool gradient) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return nullptr;
    auto* pixels = static_cast<Uint32*>(surface->pixels);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Uint8 shade = static_cast<Uint8>(gradient ? 215 + 32 * y / h : 255);
            const Uint8 alpha = static_cast<Uint8>(gradient ? 255 : (x + y) % 16 < 12 ? 255 : 128);
            pixels[y * surface->pitch / 4 + x] =
                SDL_MapRGBA(surface->format, shade, gradient ? shade : 137, gradient ? shade : 254, alpha);
        }
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(gRenderer, surface);
    SDL_FreeSurface(surface);
    if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}

void frame() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    SDL_RenderClear(gRenderer);
    SDL_RenderCopy(gRenderer, gGradient, nullptr, nullptr);
    // A board's worth of tiles and a few more quads, as many as the game's first screen draws.
    for (int i = 0; i < 40; ++i) {
        const int side = gWidth / 7;
        SDL_Rect rect{(i % 5) * (side + 8) + 16, (i / 5) * (side + 8) + 16, side, side};
        SDL_RenderCopy(gRenderer, gQuad, nullptr, &rect);
    }
    SDL_RenderPresent(gRenderer);
    if (gFirst) {
        gFirst = false;
        EM_ASM({ console.log('plain: first frame after ' + Math.round(performance.now()) + ' ms'); });
    }
}

}  // namespace

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "plain: %s\n", SDL_GetError());
        return 1;
    }
    const int width = EM_ASM_INT({ return window.innerWidth; });
    const int height = EM_ASM_INT({ return window.innerHeight; });
    SDL_Window* window = SDL_CreateWindow("plain", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                          SDL_WINDOW_ALLOW_HIGHDPI);
    gRenderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)
                       : nullptr;
    if (!gRenderer) {
        std::fprintf(stderr, "plain: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GetRendererOutputSize(gRenderer, &gWidth, &gHeight);
    gGradient = makeTexture(4, 256, true);
    gQuad = makeTexture(128, 128, false);
    emscripten_set_main_loop(frame, 0, false);
    return 0;
}
