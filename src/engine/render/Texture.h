#pragma once

#include <cstdint>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/render/Image.h"

namespace engine {

// A decoded image ready to draw: the straight-RGBA pixels (already resampled once to the output's
// pixels per point), the size of the file's picture, and a slot the renderer fills on first use
// with its own copy on the graphics side.
class Texture : public Ref {
  public:
    friend class Factory;
    // The renderer's copy of this texture. `release` is called with `owner` and `handle` when the
    // texture goes away; a renderer that goes first must clear the slots it filled.
    struct BackendHandle {
        void* owner = nullptr;
        void* handle = nullptr;
        void (*release)(void* owner, void* handle, const Texture* texture) = nullptr;
    };

    // `image` is what gets drawn; `originalPixelSize` the size of the picture it was made from.
    // Autoreleased.
    static Texture* create(Image image, Size originalPixelSize, float pixelsPerPoint,
                           const std::string& path = std::string());
    ~Texture() override;

    // The drawn pixels (possibly smaller than the file's picture).
    const Image& getImage() const { return image_; }
    int getPixelsWide() const { return image_.width; }
    int getPixelsHigh() const { return image_.height; }
    // The picture's size in the file, in pixels.
    Size getOriginalPixelSize() const { return originalPixelSize_; }
    // Points: the file's pixels divided by the director's content scale.
    Size getContentSize() const;
    // The output pixels per point this texture was resampled for.
    float getPixelsPerPoint() const { return pixelsPerPoint_; }
    // The resolved file path, empty for textures made in code.
    const std::string& getPath() const { return path_; }

    BackendHandle& backendHandle() const { return backend_; }
    // Hands the renderer's copy back (the renderer is going away or drops its copies).
    void releaseBackendHandle() const;

  private:
    Texture() = default;

    Image image_;
    Size originalPixelSize_;
    float pixelsPerPoint_ = 1.0f;
    std::string path_;
    mutable BackendHandle backend_;
};

}  // namespace engine
