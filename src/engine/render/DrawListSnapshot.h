#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/Color.h"
#include "engine/render/DrawList.h"

namespace engine {

// What the last shown picture was made of: a copy of its draw list (textures named by serial, as
// the pictures themselves may be gone by now) and the output settings it was drawn with. A window
// compares each new frame against it and shows nothing new when they match, so a still scene costs
// the flattening and one comparison, not a redraw.
class DrawListSnapshot {
  public:
    // True when `list`, drawn at `pixelsPerPoint` over `clearColor` into an output of
    // width x height pixels, would give the picture taken last. Never true before a take() or
    // after forget().
    bool matches(const DrawList& list, float pixelsPerPoint, Color4B clearColor, int width, int height) const;
    void take(const DrawList& list, float pixelsPerPoint, Color4B clearColor, int width, int height);
    // The next comparison fails (the picture shown was lost or covered).
    void forget() { valid_ = false; }

  private:
    bool valid_ = false;
    DrawList list_;
    std::vector<std::uint64_t> serials_;  // per quad: its texture's serial, 0 untextured
    float pixelsPerPoint_ = 0.0f;
    Color4B clearColor_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace engine
