#include "engine/scene/ScreenFit.h"

#include <algorithm>
#include <cmath>

namespace engine {

Size ScreenFit::visibleSizeFor(Size frame, Size design) {
    if (frame.width <= 0.0f || frame.height <= 0.0f || design.width <= 0.0f) return design;
    return Size(design.width, std::max(design.height, design.width * frame.height / frame.width));
}

ScreenFit ScreenFit::place(Size frame, Size visible) {
    ScreenFit fit;
    fit.frame = frame;
    fit.visible = visible;
    if (frame.width <= 0.0f || frame.height <= 0.0f || visible.width <= 0.0f || visible.height <= 0.0f)
        return fit;
    // The width decides unless the height is clearly short of it: an output of the picture's own
    // shape gives both within rounding, and the width is the fixed-width rule's exact scale.
    const float across = frame.width / visible.width, down = frame.height / visible.height;
    fit.pixelsPerPoint = down < across * (1.0f - 1e-5f) ? down : across;
    // Whole pixels, so the picture's own pixels stay where the textures were resampled for.
    fit.origin = Vec2(std::floor((frame.width - visible.width * fit.pixelsPerPoint) * 0.5f + 0.5f),
                      std::floor((frame.height - visible.height * fit.pixelsPerPoint) * 0.5f + 0.5f));
    return fit;
}

Rect ScreenFit::outputInPoints() const {
    const float s = pixelsPerPoint > 0.0f ? pixelsPerPoint : 1.0f;
    const Vec2 bottomLeft = pixelToPoint(Vec2(0.0f, frame.height));
    return Rect(bottomLeft, Size(frame.width / s, frame.height / s));
}

Vec2 ScreenFit::pixelToPoint(Vec2 pixel) const {
    const float s = pixelsPerPoint > 0.0f ? pixelsPerPoint : 1.0f;
    return Vec2((pixel.x - origin.x) / s, visible.height - (pixel.y - origin.y) / s);
}

bool ScreenFit::hasBands() const {
    const Rect picture = pictureInPixels();
    return picture.getMinX() > 0.5f || picture.getMinY() > 0.5f || picture.getMaxX() < frame.width - 0.5f ||
           picture.getMaxY() < frame.height - 0.5f;
}

}  // namespace engine
