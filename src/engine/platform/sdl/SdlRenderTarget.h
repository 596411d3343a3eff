#pragma once

#include <cstdint>
#include <string>

#include "engine/base/Color.h"
#include "engine/platform/sdl/SdlRenderer.h"
#include "engine/render/CaptureQueue.h"
#include "engine/render/DrawListSnapshot.h"
#include "engine/render/RenderTarget.h"

struct SDL_Renderer;

namespace engine {

// A render target backed by an SDL_Renderer: the window's (shows every frame whose picture
// changed) or an offscreen surface's (draws only when a capture or a test asks).
class SdlRenderTarget : public RenderTarget {
  public:
    enum class Mode {
        // A window: every frame is offered; one whose draw list matches the picture on show is
        // neither drawn nor presented (the window keeps its last picture), unless a capture or
        // drawNextFrame() asks for it.
        EVERY_FRAME,
        ON_DEMAND,  // offscreen: a frame is drawn only for a capture or drawNextFrame()
    };

    // Borrows `renderer`; it must outlive this object.
    SdlRenderTarget(SDL_Renderer* renderer, Mode mode);
    ~SdlRenderTarget() override = default;

    bool wantsFrame() const override;
    void drawFrame(const DrawList& list) override;
    void requestCapture(const std::string& path, CaptureCallback callback) override;
    void finishPendingCaptures() override;
    // The renderer's output width; the director turns it into pixels per point.
    int outputPixelWidth() const override;
    int outputPixelHeight() const override;

    // The next stepped frame is drawn even without a capture (on demand) or with nothing changed
    // (a window that was exposed, resized, or had something drawn over it).
    void drawNextFrame() { drawRequested_ = true; }
    // Blocks until every capture asked for so far is encoded; their callbacks then run in the
    // next finishPendingCaptures().
    void waitForCaptures() { captures_.waitForEncoding(); }
    std::size_t capturesInFlight() const { return captures_.inFlight(); }

    void setClearColor(Color4B color) { clearColor_ = color; }
    SdlRenderer& renderer() { return renderer_; }
    std::uint64_t drawnFrames() const { return drawnFrames_; }
    // Window only: frames shown, and frames skipped because the picture had not changed.
    std::uint64_t presentedFrames() const { return presentedFrames_; }
    std::uint64_t unchangedFrames() const { return unchangedFrames_; }

  private:
    SdlRenderer renderer_;
    Mode mode_;
    CaptureQueue captures_;
    bool drawRequested_ = false;
    Color4B clearColor_{0, 0, 0, 255};
    std::uint64_t drawnFrames_ = 0;
    std::uint64_t presentedFrames_ = 0;
    std::uint64_t unchangedFrames_ = 0;
    DrawListSnapshot shown_;  // window only: what the window shows now
};

}  // namespace engine
