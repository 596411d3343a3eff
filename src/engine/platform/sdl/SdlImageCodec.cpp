#include "engine/platform/sdl/SdlImageCodec.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace engine {

bool SdlImageCodec::decode(const std::string& path, Image& out) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return false;
    // One known byte order (R, G, B, A in memory) whatever the file held.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return false;
    Image image;
    image.width = rgba->w;
    image.height = rgba->h;
    image.channels = 4;
    image.pixels.resize(image.pitch() * static_cast<std::size_t>(image.height));
    SDL_LockSurface(rgba);
    for (int y = 0; y < image.height; ++y) {
        std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * image.pitch(),
                    static_cast<const uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                    image.pitch());
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    if (image.empty()) return false;
    out = std::move(image);
    return true;
}

bool SdlImageCodec::encodePng(const Image& image, const std::string& path) {
    if (image.empty() || (image.channels != 3 && image.channels != 4)) return false;
    Uint32 format = image.channels == 3 ? SDL_PIXELFORMAT_RGB24 : SDL_PIXELFORMAT_RGBA32;
    // The surface only borrows the pixels; nothing is copied.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.pixels.data()),
                                                              image.width, image.height, image.channels * 8,
                                                              static_cast<int>(image.pitch()), format);
    if (!surface) return false;
    bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

// SDL keeps per-thread data (the error message) that only its own threads free on exit.
void SdlImageCodec::releaseThreadState() { SDL_TLSCleanup(); }

}  // namespace engine
