#pragma once

#include <functional>
#include <string>

#include "engine/base/Geometry.h"

namespace engine {

class DrawList;

// Where frames go: the window, or an offscreen surface. The director asks each frame whether the
// target wants a picture, hands it the flattened scene, then lets it finish screen captures.
class RenderTarget {
  public:
    using CaptureCallback = std::function<void(bool succeeded, const std::string& path)>;

    virtual ~RenderTarget() = default;
    // True when this frame must be drawn (a window always; offscreen only when a capture waits).
    virtual bool wantsFrame() const = 0;
    virtual void drawFrame(const DrawList& list) = 0;
    // Asks for the next drawn frame to be written as a PNG to `path`; `callback` runs later, on the
    // main thread, inside a frame.
    virtual void requestCapture(const std::string& path, CaptureCallback callback) = 0;
    // Completes captures whose pixels were read this frame (or earlier) and runs their callbacks.
    virtual void finishPendingCaptures() = 0;
    // Pixels per design point of the output; textures are resampled to this once at load. The
    // director sets it (it alone knows the design size) whenever the design or the output changes.
    virtual float pixelsPerPoint() const { return pixelsPerPoint_; }
    virtual void setPixelsPerPoint(float pixelsPerPoint) { pixelsPerPoint_ = pixelsPerPoint; }
    // Output width and height in pixels; 0 when the target cannot tell (the view's frame is used then).
    virtual int outputPixelWidth() const { return 0; }
    virtual int outputPixelHeight() const { return 0; }
    // How far the picture's bottom-left corner lies right of and above the output's, in pixels (a
    // window wider than the game's shape shows it in a centred column). The director sets it with
    // the pixels per point.
    Vec2 outputOffset() const { return outputOffset_; }
    void setOutputOffset(Vec2 offset) { outputOffset_ = offset; }

  private:
    float pixelsPerPoint_ = 1.0f;
    Vec2 outputOffset_;
};

}  // namespace engine
