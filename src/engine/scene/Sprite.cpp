/*
 * Turns an image, or a rectangle of one, into a textured quad. The file and texture initialisers
 * all end in the overload taking a texture and a rectangle, which stores both; setting the
 * rectangle also sets the content size. Drawing then uses the two separately: the content size
 * gives the quad's corners in node space, and the rectangle gives its texture coordinates.
 */
#include "engine/scene/Sprite.h"

#include <algorithm>

#include "engine/render/DrawList.h"
#include "engine/render/TextureCache.h"

namespace engine {

namespace {

// A null texture gives an empty rectangle, which is how a failed load ends up as a zero content
// size.
Rect wholeTexture(const Texture* texture) {
    if (!texture) return Rect();
    return Rect(Vec2(), texture->getContentSize());
}

}  // namespace

Sprite* Sprite::create() { return engine::create<Sprite>(); }
Sprite* Sprite::create(const std::string& file) {
    return createWith<Sprite>([&](Sprite& s) { return s.initWithFile(file); });
}
Sprite* Sprite::create(const std::string& file, const Rect& rectInPoints) {
    return createWith<Sprite>([&](Sprite& s) { return s.initWithFile(file, rectInPoints); });
}
Sprite* Sprite::createWithTexture(Texture* texture) {
    return createWith<Sprite>([&](Sprite& s) { return s.initWithTexture(texture); });
}
Sprite* Sprite::createWithTexture(Texture* texture, const Rect& rectInPoints) {
    return createWith<Sprite>([&](Sprite& s) { return s.initWithTexture(texture, rectInPoints); });
}

bool Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

// A missing image still makes a (empty) sprite: the game goes on without the picture.
bool Sprite::initWithFile(const std::string& file) {
    return initWithTexture(TextureCache::shared().addImage(file));
}

bool Sprite::initWithFile(const std::string& file, const Rect& rectInPoints) {
    Texture* texture = TextureCache::shared().addImage(file);
    if (!texture) return initWithTexture(nullptr);
    return initWithTexture(texture, rectInPoints);
}

bool Sprite::initWithTexture(Texture* texture) { return initWithTexture(texture, wholeTexture(texture)); }

bool Sprite::initWithTexture(Texture* texture, const Rect& rectInPoints) {
    if (!init()) return false;
    texture_ = texture;
    // The requested rectangle is dropped when there is no texture, so a missing image does not
    // keep the size it was meant to have.
    setTextureRect(texture ? rectInPoints : Rect());
    return true;
}

void Sprite::setTexture(const std::string& file) { setTexture(TextureCache::shared().addImage(file)); }

// Call setTextureRect after this, not before, to show a part of the new image: the old rectangle
// is overwritten here.
void Sprite::setTexture(Texture* texture) {
    texture_ = texture;
    setTextureRect(wholeTexture(texture));
}

void Sprite::setTextureRect(const Rect& rectInPoints) {
    rect_ = rectInPoints;
    setContentSize(rectInPoints.size);
}

void Sprite::draw(DrawList& list, const AffineTransform& nodeToWorld, uint8_t displayedOpacity,
                  const Color3B& displayedColor) {
    const Texture* texture = texture_.get();
    const Size size = getContentSize();
    // These checks come before addQuad, which puts a quad in the list at once; an empty or fully
    // faded sprite must not leave an unfilled one behind.
    if (!texture || size.width <= 0.0f || size.height <= 0.0f || displayedOpacity == 0) return;

    // Texture coordinates of the rectangle, cut to the image: what lies outside is the image's
    // edge stretched, never a repeat.
    const Size image = texture->getContentSize();
    // The full range stays in use for an image without a size, which also keeps the divisions
    // below away from zero.
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    if (image.width > 0.0f && image.height > 0.0f) {
        // For an image 100 points wide, a rectangle from x = 50 to 150 gives u0 = 0.5 and u1 = 1.5
        // cut to 1. The quad stays 100 points wide, so the right half of the image is stretched
        // across it.
        u0 = std::clamp(rect_.getMinX() / image.width, 0.0f, 1.0f);
        u1 = std::clamp(rect_.getMaxX() / image.width, 0.0f, 1.0f);
        v0 = std::clamp(rect_.getMinY() / image.height, 0.0f, 1.0f);
        v1 = std::clamp(rect_.getMaxY() / image.height, 0.0f, 1.0f);
    }

    DrawQuad& quad = list.addQuad();
    // A picture packed in an atlas draws as the atlas, so its neighbours there batch with it.
    quad.texture = texture->getDrawnTexture();
    // Corners run bottom-left, bottom-right, top-right, top-left in node space. The uv entries
    // below must keep the same order, or the picture is flipped or twisted.
    quad.corners[0] = nodeToWorld.apply(Vec2(0.0f, 0.0f));
    quad.corners[1] = nodeToWorld.apply(Vec2(size.width, 0.0f));
    quad.corners[2] = nodeToWorld.apply(Vec2(size.width, size.height));
    quad.corners[3] = nodeToWorld.apply(Vec2(0.0f, size.height));
    // v grows downwards in the image, y upwards on screen.
    quad.uv[0] = texture->atlasUv(u0, v1);
    quad.uv[1] = texture->atlasUv(u1, v1);
    quad.uv[2] = texture->atlasUv(u1, v0);
    quad.uv[3] = texture->atlasUv(u0, v0);
    const Color4B color(displayedColor, displayedOpacity);
    for (auto& c : quad.colors) c = color;
    quad.flat = texture->isSolid();
    quad.flatColor = texture->getSolidColor();
}

}  // namespace engine
