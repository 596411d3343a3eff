/*
 * Decodes an image file through SDL_image and keeps its pixels in one tightly packed RGBA buffer
 * that the accessors read. After a failed load the size is zero and the buffer empty.
 */
#include "AssetImage.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "AssetNames.h"

namespace assettest {

bool AssetImage::load(const std::string& path) {
    width_ = height_ = 0;
    rgba_.clear();
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (loaded == nullptr) {
        error_ = IMG_GetError();
        return false;
    }
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (converted == nullptr) {
        error_ = SDL_GetError();
        return false;
    }
    width_ = converted->w;
    height_ = converted->h;
    rgba_.resize(static_cast<size_t>(width_) * height_ * 4);
    SDL_LockSurface(converted);
    // Rows are copied one at a time because the surface's pitch can be larger than width * 4.
    for (int y = 0; y < height_; ++y) {
        std::memcpy(
            rgba_.data() + static_cast<size_t>(y) * width_ * 4,
            static_cast<const uint8_t*>(converted->pixels) + static_cast<ptrdiff_t>(y) * converted->pitch,
            static_cast<size_t>(width_) * 4);
    }
    SDL_UnlockSurface(converted);
    SDL_FreeSurface(converted);
    return true;
}

double AssetImage::widthPt() const { return width_ / kPixelsPerPoint; }
double AssetImage::heightPt() const { return height_ / kPixelsPerPoint; }

// No range check: the caller keeps within the image. For a 10-pixel-wide image, (3, 2) channel 3
// is byte (2 * 10 + 3) * 4 + 3 = 95.
uint8_t AssetImage::at(int x, int y, int channel) const {
    return rgba_[(static_cast<size_t>(y) * width_ + x) * 4 + channel];
}

}  // namespace assettest
