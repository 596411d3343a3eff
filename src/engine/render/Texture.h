#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/render/Image.h"

namespace engine {

// A decoded image ready to draw: the straight-RGBA pixels (already resampled once to the output's
// pixels per point), the size of the file's picture, and a slot the renderer fills on first use
// with its own copy on the graphics side.
//
// A texture may instead be a region of an atlas (several small pictures packed into one image,
// so that quads using any of them draw in one batch). Such a texture has no pixels of its own:
// it is drawn as its atlas with the texture coordinates mapped through atlasUv().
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
    // Makes the drawn pixels (again): decodes the file, packs the atlas, fills the gradient, as the
    // texture was first made. False when it cannot (the file went away).
    using PixelSource = std::function<bool(Image& image)>;
    // A texture of `width` x `height` pixels whose pixels `source` makes when something first
    // reads them (a renderer uploading it): a picture a renderer may never sample costs no memory.
    // What the pixels would tell is given: whether all are opaque, and the one colour they all
    // have when `solid`. Autoreleased.
    static Texture* createDeferred(int width, int height, Size originalPixelSize, float pixelsPerPoint,
                                   bool opaque, bool solid, Color4B solidColor, PixelSource source);
    // A picture decoded when it is first wanted (its pixels, or what they tell: opaque, one
    // colour), from `source`; its sizes are known ahead (the file's header). Autoreleased.
    static Texture* createOnFirstUse(int width, int height, Size originalPixelSize, float pixelsPerPoint,
                                     const std::string& path, PixelSource source);
    // The region (x, y, width, height in the atlas's pixels) of `atlas` that holds a picture of
    // `originalPixelSize` in its file. Autoreleased.
    static Texture* createRegion(Texture* atlas, int x, int y, int width, int height, Size originalPixelSize,
                                 const std::string& path = std::string());
    ~Texture() override;

    // The drawn pixels (possibly smaller than the file's picture); empty for an atlas region.
    // Pixels let go (releasePixels) are made again from the texture's source first.
    const Image& getImage() const;
    // Whether the pixels are in memory now.
    bool hasPixels() const { return !image_.empty(); }
    // Where the pixels can be made again from; without one they are never let go.
    void setPixelSource(PixelSource source) { source_ = std::move(source); }
    // Lets the pixels go once a renderer holds its own copy, when the texture has a source to make
    // them again from (nothing else reads them: a capture reads the output). What they tell is
    // kept: opaque, one colour, the opaque rectangle.
    void releasePixels() const;
    // The pixels, handed over when they can be made again (let go as by releasePixels()), else a
    // copy: for a cache that packs this picture into an atlas in its place.
    Image takePixels() const;
    int getPixelsWide() const { return pixelsWide_; }
    int getPixelsHigh() const { return pixelsHigh_; }
    // The picture's size in the file, in pixels.
    Size getOriginalPixelSize() const { return originalPixelSize_; }
    // Points: the file's pixels divided by the content scale.
    Size getContentSize() const;
    // The output pixels per point this texture was resampled for.
    float getPixelsPerPoint() const { return pixelsPerPoint_; }
    // The content scale it was loaded under.
    float getContentScale() const { return contentScale_; }
    // The resolved file path, empty for textures made in code.
    const std::string& getPath() const { return path_; }
    // True when every pixel is opaque: the renderer may then skip blending.
    bool isOpaque() const {
        learnFromPixels();
        return opaque_;
    }
    // True when every pixel has one colour, `getSolidColor()`.
    bool isSolid() const {
        learnFromPixels();
        return solid_;
    }
    // A rectangle of the drawn pixels (x, y from the top-left, in pixels) in which every pixel is
    // opaque: the whole picture when it is opaque, a large one inside rounded corners and shadows,
    // empty when there is none or for an atlas region. Found on first use.
    Rect getOpaqueTexelRect() const;
    Color4B getSolidColor() const {
        learnFromPixels();
        return solidColor_;
    }

    // What the renderer draws: the atlas for a region, else the texture itself.
    const Texture* getDrawnTexture() const { return atlas_ ? atlas_.get() : this; }
    bool isAtlasRegion() const { return atlas_ != nullptr; }
    // The atlas this is a region of, or null.
    Texture* getAtlas() const { return atlas_.get(); }
    // Texture coordinates within this picture (0..1) to those within the drawn texture.
    Vec2 atlasUv(float u, float v) const { return Vec2(u0_ + u * (u1_ - u0_), v0_ + v * (v1_ - v0_)); }

    // Unique to this texture for the whole run (addresses are reused, serials are not); a texture's
    // pixels never change, so an equal serial means an equal picture.
    std::uint64_t getSerial() const { return serial_; }

    BackendHandle& backendHandle() const { return backend_; }
    // Hands the renderer's copy back (the renderer is going away or drops its copies).
    void releaseBackendHandle() const;

  private:
    Texture();
    // A texture decoded on first use learns here, once, what its pixels tell.
    void learnFromPixels() const {
        if (!flagsKnown_) learnNow();
    }
    void learnNow() const;

    mutable Image image_;
    PixelSource source_;
    mutable bool sourceFailed_ = false;  // tried once and gave nothing: not tried every frame
    int pixelsWide_ = 0;
    int pixelsHigh_ = 0;
    Size originalPixelSize_;
    float pixelsPerPoint_ = 1.0f;
    float contentScale_ = 1.0f;
    std::string path_;
    mutable bool flagsKnown_ = true;
    mutable bool opaque_ = false;
    mutable bool solid_ = false;
    mutable Color4B solidColor_;
    RefPtr<Texture> atlas_;
    float u0_ = 0.0f, v0_ = 0.0f, u1_ = 1.0f, v1_ = 1.0f;
    std::uint64_t serial_ = 0;
    mutable bool opaqueRectFound_ = false;
    mutable Rect opaqueRect_;
    mutable BackendHandle backend_;
};

}  // namespace engine
