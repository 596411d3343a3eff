/*
 * Asks the page for a picture's size, checks it, then has the page fill a buffer of that size; a
 * picture the page doesn't hold goes to the fallback codec.
 */
#include "PagePictureCodec.h"

#include <cstdint>

#include "engine/base/Log.h"
#include "engine/platform/sdl/SdlImageCodec.h"

// web/numora_library.js: the pictures the page decoded, by their path in the game's files.
extern "C" {
// Both return 0 for failure; for the size call that means the fallback decodes the file.
int numora_js_picture_size(const char* path, int* width, int* height);
int numora_js_picture_pixels(const char* path, uint8_t* rgba, int width, int height);
}

namespace numora {

PagePictureCodec::PagePictureCodec(std::unique_ptr<engine::ImageCodec> fallback)
    : fallback_(std::move(fallback)) {}

bool PagePictureCodec::decode(const std::string& path, engine::Image& out) {
    int width = 0, height = 0;
    if (!numora_js_picture_size(path.c_str(), &width, &height)) return fallback_->decode(path, out);
    // The same bound as for a PNG the game decodes itself.
    constexpr int kMaxSide = static_cast<int>(engine::SdlImageCodec::kMaxImageSide);
    // Checked before the buffer is sized from these numbers. A refused size fails the decode and
    // does not try the fallback.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        ENGINE_LOG("image", "%s: the page gives %d x %d pixels; not loaded", path.c_str(), width, height);
        return false;
    }
    engine::Image image;
    image.width = width;
    image.height = height;
    image.channels = 4;
    // pitch() is read only after width and channels are set.
    image.pixels.resize(image.pitch() * static_cast<std::size_t>(height));
    if (!numora_js_picture_pixels(path.c_str(), image.pixels.data(), width, height)) {
        ENGINE_LOG("image", "%s: the page could not give its pixels", path.c_str());
        return false;
    }
    // Filled in a local first, so a failure above leaves `out` as it was.
    out = std::move(image);
    return true;
}

bool PagePictureCodec::encodePng(const engine::Image& image, const std::string& path) {
    return fallback_->encodePng(image, path);
}

void PagePictureCodec::releaseThreadState() { fallback_->releaseThreadState(); }

}  // namespace numora
