#include "engine/render/Texture.h"

#include "engine/scene/Director.h"

namespace engine {

Texture* Texture::create(Image image, Size originalPixelSize, float pixelsPerPoint, const std::string& path) {
    auto* texture = engine::autorelease(Factory::construct<Texture>());
    texture->image_ = std::move(image);
    texture->originalPixelSize_ = originalPixelSize;
    texture->pixelsPerPoint_ = pixelsPerPoint;
    texture->path_ = path;
    return texture;
}

Texture::~Texture() { releaseBackendHandle(); }

Size Texture::getContentSize() const {
    float scale = Director::shared().getContentScaleFactor();
    if (scale <= 0.0f) scale = 1.0f;
    return Size(originalPixelSize_.width / scale, originalPixelSize_.height / scale);
}

void Texture::releaseBackendHandle() const {
    BackendHandle slot = backend_;
    backend_ = BackendHandle{};
    if (slot.release && slot.handle) slot.release(slot.owner, slot.handle, this);
}

}  // namespace engine
