#include "engine/scene/LayerGradient.h"

#include <algorithm>
#include <cmath>

#include "engine/render/DrawList.h"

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

void LayerGradient::draw(DrawList& list, const AffineTransform& nodeToWorld, uint8_t displayedOpacity,
                         const Color3B& displayedColor) {
    const Size size = getContentSize();
    if (size.width <= 0.0f || size.height <= 0.0f || displayedOpacity == 0) return;
    const Vec2 local[4] = {{0.0f, 0.0f}, {size.width, 0.0f}, {size.width, size.height}, {0.0f, size.height}};

    // Each corner's place along the direction, 0 at the first corner it meets, 1 at the last.
    float along[4];
    for (int i = 0; i < 4; ++i) along[i] = local[i].x * direction_.x + local[i].y * direction_.y;
    const float lo = *std::min_element(along, along + 4);
    const float hi = *std::max_element(along, along + 4);
    const float span = hi - lo;

    DrawQuad& quad = list.addQuad();
    quad.texture = nullptr;
    for (int i = 0; i < 4; ++i) {
        const float t = span > 0.0f ? (along[i] - lo) / span : 0.0f;
        quad.corners[i] = nodeToWorld.apply(local[i]);
        quad.uv[i] = Vec2(0.0f, 0.0f);
        Color4B& c = quad.colors[i];
        c.r = multiply(mix(start_.r, end_.r, t), displayedColor.r);
        c.g = multiply(mix(start_.g, end_.g, t), displayedColor.g);
        c.b = multiply(mix(start_.b, end_.b, t), displayedColor.b);
        c.a = multiply(mix(start_.a, end_.a, t), displayedOpacity);
    }
}

}  // namespace engine
