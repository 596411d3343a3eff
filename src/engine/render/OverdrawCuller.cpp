#include "engine/render/OverdrawCuller.h"

#include <algorithm>

#include "engine/render/Texture.h"

namespace engine {

namespace {

bool allAlpha(const Color4B (&colors)[4], uint8_t alpha) {
    return colors[0].a == alpha && colors[1].a == alpha && colors[2].a == alpha && colors[3].a == alpha;
}

Rect bounds(const DrawQuad& quad) {
    float x0 = quad.corners[0].x, x1 = x0, y0 = quad.corners[0].y, y1 = y0;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, quad.corners[i].x);
        x1 = std::max(x1, quad.corners[i].x);
        y0 = std::min(y0, quad.corners[i].y);
        y1 = std::max(y1, quad.corners[i].y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool contains(const Rect& outer, const Rect& inner) {
    return inner.getMinX() >= outer.getMinX() && inner.getMaxX() <= outer.getMaxX() &&
           inner.getMinY() >= outer.getMinY() && inner.getMaxY() <= outer.getMaxY();
}

bool disjoint(const Rect& a, const Rect& b) {
    return a.getMaxX() <= b.getMinX() || b.getMaxX() <= a.getMinX() || a.getMaxY() <= b.getMinY() ||
           b.getMaxY() <= a.getMinY();
}

float area(const Rect& r) { return r.size.width * r.size.height; }

}  // namespace

Rect OverdrawCuller::opaqueArea(const DrawQuad& quad, const DrawList& list, Rect output,
                                float pixelsPerPoint) {
    const Rect none;
    if (!allAlpha(quad.colors, 255)) return none;
    if (quad.blendsCorners && !allAlpha(quad.cornerColors, 255)) return none;
    // Upright and axis-aligned: bottom-left, bottom-right, top-right, top-left.
    const Vec2* c = quad.corners;
    if (c[0].y != c[1].y || c[1].x != c[2].x || c[2].y != c[3].y || c[3].x != c[0].x) return none;
    if (!(c[0].x < c[1].x && c[1].y < c[2].y)) return none;
    Rect opaque(c[0].x, c[0].y, c[1].x - c[0].x, c[2].y - c[1].y);

    // An opaque picture samples nothing transparent, even at its edges.
    const bool wholeQuad =
        !quad.texture || quad.texture->isOpaque() || (quad.flat && quad.flatColor.a == 255);
    if (!wholeQuad) {
        const Texture* texture = quad.texture;
        const Rect texels = texture->getOpaqueTexelRect();
        const int tw = texture->getPixelsWide(), th = texture->getPixelsHigh();
        // One texel in from the opaque part's edges: filtering blends in the texels beyond them.
        if (tw <= 0 || th <= 0 || texels.size.width <= 2.0f || texels.size.height <= 2.0f) return none;
        const Vec2* uv = quad.uv;
        if (uv[0].x != uv[3].x || uv[1].x != uv[2].x || uv[0].y != uv[1].y || uv[2].y != uv[3].y) return none;
        const float uLeft = uv[0].x, uRight = uv[1].x, vTop = uv[3].y, vBottom = uv[0].y;
        if (!(uLeft < uRight && vTop < vBottom)) return none;
        const float ou0 = std::max(uLeft, (texels.getMinX() + 1.0f) / static_cast<float>(tw));
        const float ou1 = std::min(uRight, (texels.getMaxX() - 1.0f) / static_cast<float>(tw));
        const float ov0 = std::max(vTop, (texels.getMinY() + 1.0f) / static_cast<float>(th));
        const float ov1 = std::min(vBottom, (texels.getMaxY() - 1.0f) / static_cast<float>(th));
        if (!(ou0 < ou1 && ov0 < ov1)) return none;
        const float sx = opaque.size.width / (uRight - uLeft), sy = opaque.size.height / (vBottom - vTop);
        const float top = opaque.getMaxY();
        opaque = Rect(opaque.origin.x + (ou0 - uLeft) * sx, top - (ov1 - vTop) * sy, (ou1 - ou0) * sx,
                      (ov1 - ov0) * sy);
    }
    // A pixel along an edge may be only partly covered; past the output's edges there are none.
    const float pixel = pixelsPerPoint > 0.0f ? 1.0f / pixelsPerPoint : 1.0f;
    float x0 = opaque.getMinX(), y0 = opaque.getMinY(), x1 = opaque.getMaxX(), y1 = opaque.getMaxY();
    if (x0 > output.getMinX()) x0 += pixel;
    if (y0 > output.getMinY()) y0 += pixel;
    if (x1 < output.getMaxX()) x1 -= pixel;
    if (y1 < output.getMaxY()) y1 -= pixel;
    opaque = Rect(x0, y0, x1 - x0, y1 - y0);
    if (quad.clip >= 0) opaque = list.clips[static_cast<std::size_t>(quad.clip)].intersection(opaque);
    if (opaque.size.width <= 0.0f || opaque.size.height <= 0.0f) return none;
    return opaque;
}

std::size_t OverdrawCuller::cull(const DrawList& list, Rect outputInPoints, float pixelsPerPoint,
                                 std::vector<unsigned char>& hidden) {
    hidden.assign(list.quads.size(), 0);
    covers_.clear();
    coversOutput_ = false;
    // Covers smaller than this hide little and would only slow the pass down.
    const float smallest = area(outputInPoints) / 64.0f;
    std::size_t count = 0;
    // From the top of the picture down: each quad is tested against the covers drawn after it.
    for (std::size_t i = list.quads.size(); i-- > 0;) {
        const DrawQuad& quad = list.quads[i];
        const Rect box = bounds(quad);
        bool gone = disjoint(box, outputInPoints) ||
                    (allAlpha(quad.colors, 0) && (!quad.blendsCorners || allAlpha(quad.cornerColors, 0)));
        if (!gone && quad.clip >= 0) {
            const Rect& clip = list.clips[static_cast<std::size_t>(quad.clip)];
            gone = clip.size.width <= 0.0f || clip.size.height <= 0.0f || disjoint(box, clip);
        }
        for (std::size_t k = 0; !gone && k < covers_.size(); ++k) gone = contains(covers_[k], box);
        if (gone) {
            hidden[i] = 1;
            ++count;
            continue;
        }
        if (area(box) < smallest) continue;
        const Rect opaque = opaqueArea(quad, list, outputInPoints, pixelsPerPoint);
        if (area(opaque) < smallest) continue;
        if (contains(opaque, outputInPoints)) coversOutput_ = true;
        if (covers_.size() < kMaxCovers) {
            covers_.push_back(opaque);
        } else {
            auto least = std::min_element(covers_.begin(), covers_.end(),
                                          [](const Rect& a, const Rect& b) { return area(a) < area(b); });
            if (area(*least) < area(opaque)) *least = opaque;
        }
    }
    return count;
}

}  // namespace engine
