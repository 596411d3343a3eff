#include "engine/render/DrawListSnapshot.h"

#include "engine/render/Texture.h"

namespace engine {

namespace {

bool sameQuad(const DrawQuad& a, const DrawQuad& b) {
    if (a.texture != b.texture || a.clip != b.clip || a.flat != b.flat || a.blendsCorners != b.blendsCorners)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (!(a.corners[i] == b.corners[i]) || !(a.uv[i] == b.uv[i]) || !(a.colors[i] == b.colors[i]))
            return false;
    }
    if (a.flat && !(a.flatColor == b.flatColor)) return false;
    if (a.blendsCorners) {
        for (int i = 0; i < 4; ++i) {
            if (!(a.cornerColors[i] == b.cornerColors[i])) return false;
        }
    }
    return true;
}

}  // namespace

bool DrawListSnapshot::matches(const DrawList& list, float pixelsPerPoint, Color4B clearColor, int width,
                               int height) const {
    if (!valid_ || pixelsPerPoint != pixelsPerPoint_ || !(clearColor == clearColor_) || width != width_ ||
        height != height_)
        return false;
    if (list.quads.size() != list_.quads.size() || list.clips.size() != list_.clips.size()) return false;
    for (std::size_t i = 0; i < list.clips.size(); ++i) {
        if (!(list.clips[i] == list_.clips[i])) return false;
    }
    for (std::size_t i = 0; i < list.quads.size(); ++i) {
        const DrawQuad& quad = list.quads[i];
        if (!sameQuad(quad, list_.quads[i])) return false;
        // The same address may hold another picture once the old one was freed; serials never repeat.
        if (quad.texture && quad.texture->getSerial() != serials_[i]) return false;
    }
    return true;
}

void DrawListSnapshot::take(const DrawList& list, float pixelsPerPoint, Color4B clearColor, int width,
                            int height) {
    // Copied element by element into the vectors kept from last time: no allocation once warm.
    list_.quads.assign(list.quads.begin(), list.quads.end());
    list_.clips.assign(list.clips.begin(), list.clips.end());
    serials_.resize(list.quads.size());
    for (std::size_t i = 0; i < list.quads.size(); ++i)
        serials_[i] = list.quads[i].texture ? list.quads[i].texture->getSerial() : 0;
    pixelsPerPoint_ = pixelsPerPoint;
    clearColor_ = clearColor;
    width_ = width;
    height_ = height;
    valid_ = true;
}

}  // namespace engine
