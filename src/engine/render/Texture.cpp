/*
 * Builds the pictures a renderer draws, from pixels at hand, from a source that makes them later,
 * or as a region of an atlas, and works out what the pixels tell: all opaque, one colour, a large
 * opaque rectangle. getImage() runs the source when image_ is empty. releasePixels() and
 * takePixels() store those findings before emptying image_, so later questions need no second
 * decode. The const methods do this through mutable fields, so a plain query may decode a file.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "engine/render/TextureCache.h"

namespace engine {

namespace {

// Three channels carry no alpha, so they count as opaque without a scan; with four, alpha is every
// fourth byte from index 3. An empty image or any other channel count gives false.
bool allOpaque(const Image& image) {
    if (image.empty()) return false;
    if (image.channels == 3) return true;
    if (image.channels != 4) return false;
    const uint8_t* p = image.pixels.data();
    const std::size_t n = image.pixels.size();
    for (std::size_t i = 3; i < n; i += 4) {
        if (p[i] != 255) return false;
    }
    return true;
}

// Whether every pixel of the rectangle is one colour; the colour if so.
bool oneColour(const Image& image, int x, int y, int width, int height, Color4B& colour) {
    // `colour` is left untouched whenever the answer is false. The rectangle must lie inside the
    // image, as its bounds are not checked here.
    if (image.empty() || image.channels != 4 || width <= 0 || height <= 0) return false;
    const uint8_t* first = image.pixelAt(x, y);
    // Each row is looked up afresh because the rectangle may be narrower than the image, as a
    // region of an atlas is.
    for (int row = y; row < y + height; ++row) {
        const uint8_t* p = image.pixelAt(x, row);
        for (int i = 0; i < width; ++i, p += 4) {
            if (p[0] != first[0] || p[1] != first[1] || p[2] != first[2] || p[3] != first[3]) return false;
        }
    }
    colour = Color4B(first[0], first[1], first[2], first[3]);
    return true;
}

// A large rectangle of opaque pixels around the picture's centre: the opaque run of the centre
// column, each of its rows' opaque run through that column, then the vertical inset (to clear
// rounded corners) that leaves the largest rectangle. Empty when the centre is not opaque.
Rect findOpaqueRect(const Image& image) {
    if (image.empty() || image.channels != 4) return Rect();
    const int w = image.width, h = image.height, cx = w / 2;
    auto opaque = [&](int x, int y) { return image.pixelAt(x, y)[3] == 255; };
    if (!opaque(cx, h / 2)) return Rect();
    int top = h / 2, bottom = h / 2;
    while (top > 0 && opaque(cx, top - 1)) --top;
    while (bottom + 1 < h && opaque(cx, bottom + 1)) ++bottom;
    // Indexed by image row; only the entries from top to bottom are filled and read.
    std::vector<int> left(static_cast<std::size_t>(h)), right(static_cast<std::size_t>(h));
    for (int y = top; y <= bottom; ++y) {
        int l = cx, r = cx;
        while (l > 0 && opaque(l - 1, y)) --l;
        while (r + 1 < w && opaque(r + 1, y)) ++r;
        left[static_cast<std::size_t>(y)] = l;
        right[static_cast<std::size_t>(y)] = r;
    }
    Rect best;
    // The inset grows 0, 1, 2, 3, 4, 6, 9, 13 and so on: fine steps where small corners matter,
    // then by half, so a tall picture is not rescanned for every possible inset.
    for (int inset = 0; top + inset <= bottom - inset; inset = inset < 4 ? inset + 1 : inset + inset / 2) {
        const int t = top + inset, b = bottom - inset;
        // The columns shared by all rows left. Each run contains cx, so l <= cx <= r and the width
        // is at least 1.
        int l = 0, r = w - 1;
        for (int y = t; y <= b; ++y) {
            l = std::max(l, left[static_cast<std::size_t>(y)]);
            r = std::min(r, right[static_cast<std::size_t>(y)]);
        }
        // In a 100 by 40 picture whose first and last rows are opaque only from 8 to 91, inset 0
        // gives 84 x 40 = 3360 and inset 1 gives 100 x 38 = 3800, which wins over 100 x 36 at
        // inset 2.
        const Rect candidate(static_cast<float>(l), static_cast<float>(t), static_cast<float>(r - l + 1),
                             static_cast<float>(b - t + 1));
        if (candidate.size.width * candidate.size.height > best.size.width * best.size.height)
            best = candidate;
    }
    return best;
}

// Textures may be made on the decoding thread.
std::atomic<std::uint64_t> gNextSerial{1};

}  // namespace

// Relaxed order is enough: the serial only has to be unique, and orders no other memory.
Texture::Texture() : serial_(gNextSerial.fetch_add(1, std::memory_order_relaxed)) {}

Texture* Texture::create(Image image, Size originalPixelSize, float pixelsPerPoint, const std::string& path) {
    auto* texture = engine::autorelease(Factory::construct<Texture>());
    texture->image_ = std::move(image);
    // Sizes come from image_, since `image` has been moved from.
    texture->pixelsWide_ = texture->image_.width;
    texture->pixelsHigh_ = texture->image_.height;
    texture->originalPixelSize_ = originalPixelSize;
    texture->pixelsPerPoint_ = pixelsPerPoint;
    texture->contentScale_ = TextureCache::shared().getContentScale();
    texture->path_ = path;
    texture->opaque_ = allOpaque(texture->image_);
    texture->solid_ =
        oneColour(texture->image_, 0, 0, texture->image_.width, texture->image_.height, texture->solidColor_);
    return texture;
}

Texture* Texture::createDeferred(int width, int height, Size originalPixelSize, float pixelsPerPoint,
                                 bool opaque, bool solid, Color4B solidColor, PixelSource source) {
    if (width <= 0 || height <= 0 || !source) return nullptr;
    auto* texture = engine::autorelease(Factory::construct<Texture>());
    texture->pixelsWide_ = width;
    texture->pixelsHigh_ = height;
    texture->originalPixelSize_ = originalPixelSize;
    texture->pixelsPerPoint_ = pixelsPerPoint;
    texture->contentScale_ = TextureCache::shared().getContentScale();
    // Taken from the caller as given: flagsKnown_ stays true, so asking for them never runs the
    // source.
    texture->opaque_ = opaque;
    texture->solid_ = solid;
    texture->solidColor_ = solidColor;
    texture->source_ = std::move(source);
    return texture;
}

Texture* Texture::createOnFirstUse(int width, int height, Size originalPixelSize, float pixelsPerPoint,
                                   const std::string& path, PixelSource source) {
    Texture* texture = createDeferred(width, height, originalPixelSize, pixelsPerPoint, false, false,
                                      Color4B(), std::move(source));
    if (!texture) return nullptr;
    texture->path_ = path;
    // The false flags passed above are placeholders; this makes the first isOpaque(), isSolid() or
    // getSolidColor() decode and replace them.
    texture->flagsKnown_ = false;
    return texture;
}

void Texture::learnNow() const {
    // Set before the source runs, so a failed decode is not repeated by each query; the empty
    // image then reads as neither opaque nor solid.
    flagsKnown_ = true;
    const Image& image = getImage();
    opaque_ = allOpaque(image);
    solid_ = oneColour(image, 0, 0, image.width, image.height, solidColor_);
}

const Image& Texture::getImage() const {
    if (image_.empty() && source_ && !atlas_ && !sourceFailed_) {
        Image made;
        // Pixels of another size are refused, because the size was fixed at creation and callers
        // may already have used it.
        if (source_(made) && made.width == pixelsWide_ && made.height == pixelsHigh_ && !made.empty())
            image_ = std::move(made);
        else
            sourceFailed_ = true;
    }
    return image_;
}

void Texture::releasePixels() const {
    if (!source_ || image_.empty()) return;
    learnFromPixels();
    getOpaqueTexelRect();  // read from the pixels, so found before they go
    // Assigning a new vector gives the memory back, where clear() would keep the capacity.
    image_.pixels = std::vector<uint8_t>();
}

Image Texture::takePixels() const {
    const Image& image = getImage();
    // Without a source the pixels could not be made again, so the caller gets a copy and image_
    // stays whole.
    if (!source_ || image.empty()) return image;
    learnFromPixels();
    getOpaqueTexelRect();
    Image taken;
    taken.width = image_.width;
    taken.height = image_.height;
    taken.channels = image_.channels;
    taken.pixels = std::exchange(image_.pixels, std::vector<uint8_t>());
    return taken;
}

Texture* Texture::createRegion(Texture* atlas, int x, int y, int width, int height, Size originalPixelSize,
                               const std::string& path) {
    // A region of a region is refused: atlasUv() maps through one level only.
    if (!atlas || atlas->isAtlasRegion() || atlas->getPixelsWide() <= 0 || atlas->getPixelsHigh() <= 0)
        return nullptr;
    auto* texture = engine::autorelease(Factory::construct<Texture>());
    texture->atlas_ = atlas;
    texture->pixelsWide_ = width;
    texture->pixelsHigh_ = height;
    texture->originalPixelSize_ = originalPixelSize;
    texture->pixelsPerPoint_ = atlas->pixelsPerPoint_;
    texture->contentScale_ = atlas->contentScale_;
    texture->path_ = path;
    texture->opaque_ = false;
    // Reads the pixels the atlas holds at this moment and does not run its source.
    texture->solid_ = oneColour(atlas->image_, x, y, width, height, texture->solidColor_);
    const float w = static_cast<float>(atlas->getPixelsWide());
    const float h = static_cast<float>(atlas->getPixelsHigh());
    // A picture 64 wide at x = 32 in an atlas 256 wide gets u0 = 0.125 and u1 = 0.375.
    texture->u0_ = static_cast<float>(x) / w;
    texture->u1_ = static_cast<float>(x + width) / w;
    texture->v0_ = static_cast<float>(y) / h;
    texture->v1_ = static_cast<float>(y + height) / h;
    return texture;
}

Texture::~Texture() { releaseBackendHandle(); }

Rect Texture::getOpaqueTexelRect() const {
    if (!opaqueRectFound_) {
        opaqueRectFound_ = true;
        if (atlas_) {
            opaqueRect_ = Rect();
        } else if (isOpaque()) {
            opaqueRect_ = Rect(0, 0, static_cast<float>(pixelsWide_), static_cast<float>(pixelsHigh_));
        } else {
            opaqueRect_ = findOpaqueRect(getImage());
        }
    }
    return opaqueRect_;
}

Size Texture::getContentSize() const {
    // The cache's scale now, not the contentScale_ kept at creation: 200 file pixels are 100
    // points at scale 2.
    float scale = TextureCache::shared().getContentScale();
    if (scale <= 0.0f) scale = 1.0f;
    return Size(originalPixelSize_.width / scale, originalPixelSize_.height / scale);
}

void Texture::releaseBackendHandle() const {
    // The slot is emptied before the callback runs, so a second call, the destructor's included,
    // releases nothing twice.
    BackendHandle slot = backend_;
    backend_ = BackendHandle{};
    if (slot.release && slot.handle) slot.release(slot.owner, slot.handle, this);
}

}  // namespace engine
