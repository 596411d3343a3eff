#pragma once

#include <cstddef>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/render/DrawList.h"

namespace engine {

// Finds the quads of a frame that cannot show, so a renderer may skip them: those wholly under a
// later opaque quad (the confetti and the board behind a dialog's panel), wholly outside the
// output or their clip rectangle, or with nothing but transparent corners. Every other pixel is
// drawn as before: a quad counts as covered only by the part of an opaque picture that is opaque
// to well inside a pixel of its edges.
class OverdrawCuller {
  public:
    // `hidden` gets one entry per quad of `list`, non-zero for a quad that cannot show in an
    // output of `outputInPoints` (world points, y up) at `pixelsPerPoint`. Returns how many.
    std::size_t cull(const DrawList& list, Rect outputInPoints, float pixelsPerPoint,
                     std::vector<unsigned char>& hidden);

    // True when the last cull() found an opaque quad over the whole output: whatever lies
    // beneath, the clear colour too, cannot show.
    bool coversOutput() const { return coversOutput_; }

    // The part of `quad` in world points that is certainly opaque in `output`, or an empty
    // rectangle.
    static Rect opaqueArea(const DrawQuad& quad, const DrawList& list, Rect output, float pixelsPerPoint);

  private:
    // At most this many covers are kept: the largest ones, which hide the most.
    static constexpr std::size_t kMaxCovers = 8;
    std::vector<Rect> covers_;
    bool coversOutput_ = false;
};

}  // namespace engine
