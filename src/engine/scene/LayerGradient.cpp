#include "engine/scene/LayerGradient.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/DrawList.h"
#include "engine/render/TextureCache.h"

namespace engine {

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& direction) {
    return createWith<LayerGradient>(&LayerGradient::initWithColor, start, end, direction);
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& direction) {
    if (!Layer::init()) return false;
    start_ = start;
    end_ = end;
    direction_ = direction;
    return true;
}

namespace {

uint8_t mix(uint8_t a, uint8_t b, float t) {
    return static_cast<uint8_t>(std::lround(static_cast<float>(a) + (static_cast<float>(b) - a) * t));
}

uint8_t multiply(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a * b + 127) / 255); }

}  // namespace

namespace {

// The gradient's picture of `width` x `height` pixels over a layer of `size` points: each pixel
// takes the colour at its centre, as the quad's corner colours would give it.
struct GradientPainter {
    GradientPainter(const Size& size, int width, int height, const Color4B& start, const Color4B& end,
                    const Vec2& direction)
        : size(size), width(width), height(height), start(start), end(end), direction(direction) {
        // Each corner's place along the direction, 0 at the first corner it meets, 1 at the last.
        const Vec2 local[4] = {
            {0.0f, 0.0f}, {size.width, 0.0f}, {size.width, size.height}, {0.0f, size.height}};
        float along[4];
        for (int i = 0; i < 4; ++i) along[i] = local[i].x * direction.x + local[i].y * direction.y;
        lo = *std::min_element(along, along + 4);
        span = *std::max_element(along, along + 4) - lo;
    }

    void paint(int px, int py, uint8_t* out) const {
        const float x = size.width * (static_cast<float>(px) + 0.5f) / static_cast<float>(width);
        const float y = size.height * (1.0f - (static_cast<float>(py) + 0.5f) / static_cast<float>(height));
        const float t = span > 0.0f ? (x * direction.x + y * direction.y - lo) / span : 0.0f;
        out[0] = mix(start.r, end.r, t);
        out[1] = mix(start.g, end.g, t);
        out[2] = mix(start.b, end.b, t);
        out[3] = mix(start.a, end.a, t);
    }

    Image image() const {
        Image image;
        image.width = width;
        image.height = height;
        image.channels = 4;
        image.pixels.resize(image.pitch() * static_cast<std::size_t>(height));
        uint8_t* out = image.pixels.data();
        for (int py = 0; py < height; ++py) {
            uint8_t* row = out;
            for (int px = 0; px < width; ++px, out += 4) {
                // Across a row the colour changes only if the direction has a sideways part.
                if (px > 0 && direction.x == 0.0f)
                    std::memcpy(out, row, 4);
                else
                    paint(px, py, out);
            }
        }
        return image;
    }

    // Whether every pixel is opaque, and whether all have one colour (the first pixel's), found
    // from the four corner pixels alone: the place along the direction is linear in a pixel's
    // position, so its extremes are at corners, and each channel moves one way along it.
    void corners(bool& opaque, bool& solid, Color4B& colour) const {
        uint8_t c[4][4];
        paint(0, 0, c[0]);
        paint(width - 1, 0, c[1]);
        paint(0, height - 1, c[2]);
        paint(width - 1, height - 1, c[3]);
        opaque = solid = true;
        for (const auto& p : c) {
            opaque = opaque && p[3] == 255;
            solid = solid && std::memcmp(p, c[0], 4) == 0;
        }
        colour = Color4B(c[0][0], c[0][1], c[0][2], c[0][3]);
    }

    Size size;
    int width, height;
    Color4B start, end;
    Vec2 direction;
    float lo = 0.0f, span = 0.0f;
};

}  // namespace

const Texture* LayerGradient::gradientTexture(const Size& size, float pixelsPerPoint) {
    const int height = std::max(1, static_cast<int>(std::lround(size.height * pixelsPerPoint)));
    // Straight up or down, every row is one colour: one pixel across, stretched, draws the same.
    const int width =
        direction_.x == 0.0f ? 1 : std::max(1, static_cast<int>(std::lround(size.width * pixelsPerPoint)));
    if (texture_ && texture_->getPixelsWide() == width && texture_->getPixelsHigh() == height &&
        builtStart_ == start_ && builtEnd_ == end_ && builtDirection_ == direction_) {
        return texture_.get();
    }
    // Painted when a renderer first samples it: a GPU draws the gradient from corner colours and
    // never does, so the screen-sized picture costs it nothing.
    const GradientPainter painter(size, width, height, start_, end_, direction_);
    bool opaque = false, solid = false;
    Color4B colour;
    painter.corners(opaque, solid, colour);
    texture_ =
        Texture::createDeferred(width, height, Size(static_cast<float>(width), static_cast<float>(height)),
                                pixelsPerPoint, opaque, solid, colour, [painter](Image& image) {
                                    image = painter.image();
                                    return true;
                                });
    builtStart_ = start_;
    builtEnd_ = end_;
    builtDirection_ = direction_;
    return texture_.get();
}

void LayerGradient::draw(DrawList& list, const AffineTransform& nodeToWorld, uint8_t displayedOpacity,
                         const Color3B& displayedColor) {
    const Size size = getContentSize();
    if (size.width <= 0.0f || size.height <= 0.0f || displayedOpacity == 0) return;
    const Texture* texture = gradientTexture(size, TextureCache::shared().getPixelsPerPoint());

    DrawQuad& quad = list.addQuad();
    quad.texture = texture;
    quad.corners[0] = nodeToWorld.apply(Vec2(0.0f, 0.0f));
    quad.corners[1] = nodeToWorld.apply(Vec2(size.width, 0.0f));
    quad.corners[2] = nodeToWorld.apply(Vec2(size.width, size.height));
    quad.corners[3] = nodeToWorld.apply(Vec2(0.0f, size.height));
    // v grows downwards in the picture, y upwards on screen.
    quad.uv[0] = Vec2(0.0f, 1.0f);
    quad.uv[1] = Vec2(1.0f, 1.0f);
    quad.uv[2] = Vec2(1.0f, 0.0f);
    quad.uv[3] = Vec2(0.0f, 0.0f);
    const Color4B color(displayedColor, displayedOpacity);
    for (auto& c : quad.colors) c = color;

    // The same gradient as corner colours, for renderers that blend those faster than they sample.
    const Vec2 local[4] = {{0.0f, 0.0f}, {size.width, 0.0f}, {size.width, size.height}, {0.0f, size.height}};
    float along[4];
    for (int i = 0; i < 4; ++i) along[i] = local[i].x * direction_.x + local[i].y * direction_.y;
    const float lo = *std::min_element(along, along + 4);
    const float span = *std::max_element(along, along + 4) - lo;
    quad.blendsCorners = true;
    for (int i = 0; i < 4; ++i) {
        const float t = span > 0.0f ? (along[i] - lo) / span : 0.0f;
        Color4B& c = quad.cornerColors[i];
        c.r = multiply(mix(start_.r, end_.r, t), displayedColor.r);
        c.g = multiply(mix(start_.g, end_.g, t), displayedColor.g);
        c.b = multiply(mix(start_.b, end_.b, t), displayedColor.b);
        c.a = multiply(mix(start_.a, end_.a, t), displayedOpacity);
    }
}

}  // namespace engine
