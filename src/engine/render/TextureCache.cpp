#include "engine/render/TextureCache.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/ImageResampler.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileUtils.h"

namespace engine {

namespace {
constexpr const char* kTag = "texture";
}

TextureCache& TextureCache::shared() {
    static TextureCache cache;
    return cache;
}

float TextureCache::targetPixelsPerPoint() {
    Director& director = Director::shared();
    if (RenderTarget* target = director.getRenderTarget()) return target->pixelsPerPoint();
    return director.getPointToPixelScale();
}

Texture* TextureCache::getTextureForKey(const std::string& file) const {
    auto it = textures_.find(file);
    return it == textures_.end() ? nullptr : it->second.get();
}

Texture* TextureCache::addImage(const std::string& file) {
    const float ppp = targetPixelsPerPoint();
    auto it = textures_.find(file);
    // A texture made for another output size (a test switching views) is made again.
    if (it != textures_.end() && std::fabs(it->second->getPixelsPerPoint() - ppp) < 1e-4f) {
        return it->second.get();
    }

    std::string path = file.empty() ? std::string() : FileUtils::shared().fullPathForFilename(file);
    Image image;
    if (path.empty() || !ImageCodec::shared().decode(path, image)) {
        if (reportedMissing_.insert(file).second) {
            ENGINE_WARN(kTag, "cannot load image \"%s\"%s", file.c_str(), path.empty() ? " (not found)" : "");
        }
        return nullptr;
    }
    ++decodeCount_;

    Size original(static_cast<float>(image.width), static_cast<float>(image.height));
    float contentScale = Director::shared().getContentScaleFactor();
    if (contentScale <= 0.0f) contentScale = 1.0f;
    // Only ever shrink: drawing a small picture larger is the renderer's job, and costs no memory.
    float factor = ppp / contentScale;
    if (factor < 1.0f) {
        int w = std::max(1, static_cast<int>(std::lround(image.width * factor)));
        int h = std::max(1, static_cast<int>(std::lround(image.height * factor)));
        if (w != image.width || h != image.height) image = ImageResampler::resizeArea(image, w, h);
    }
    Texture* texture = Texture::create(std::move(image), original, ppp, path);
    textures_[file] = texture;
    return texture;
}

void TextureCache::removeAllTextures() {
    textures_.clear();
    reportedMissing_.clear();
}

}  // namespace engine
