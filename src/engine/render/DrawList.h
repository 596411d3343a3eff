#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace engine {

class Texture;

// One textured, tinted quad in world points (y up). Corners in the order bottom-left,
// bottom-right, top-right, top-left; texture coordinates 0..1 with v = 0 at the top of the image.
struct DrawQuad {
    const Texture* texture = nullptr;  // null: untextured (solid or per-corner colours)
    Vec2 corners[4];
    Vec2 uv[4];
    Color4B colors[4];  // per corner; alpha already includes the displayed opacity
    int clip = -1;      // index into DrawList::clips, -1 for none
    // Set when every texel the quad reads is `flatColor` (a one-pixel dot stretched into confetti):
    // a renderer that fills faster than it samples may draw it untextured, tinted by that colour.
    bool flat = false;
    Color4B flatColor;
    // Set when the picture is nothing but `cornerColors` blended across the quad (a gradient): a
    // renderer that blends colours faster than it samples (a GPU, where a copy is no cheaper) may
    // draw those untextured instead. They already include the tint and the opacity.
    bool blendsCorners = false;
    Color4B cornerColors[4];
};

// The frame flattened to a backend-neutral list, in drawing order.
class DrawList {
  public:
    void clear() {
        quads.clear();
        clips.clear();
        clipStack_.clear();
    }

    // Clip rectangles nest: a pushed rectangle is intersected with the current one.
    void pushClip(const Rect& worldRect) {
        Rect r = worldRect;
        if (!clipStack_.empty()) r = clips[clipStack_.back()].intersection(r);
        clips.push_back(r);
        clipStack_.push_back(static_cast<int>(clips.size()) - 1);
    }
    void popClip() {
        if (!clipStack_.empty()) clipStack_.pop_back();
    }
    int currentClip() const { return clipStack_.empty() ? -1 : clipStack_.back(); }

    DrawQuad& addQuad() {
        quads.emplace_back();
        quads.back().clip = currentClip();
        return quads.back();
    }

    std::vector<DrawQuad> quads;
    std::vector<Rect> clips;

  private:
    std::vector<int> clipStack_;
};

}  // namespace engine
