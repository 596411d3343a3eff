#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/platform/Platform.h"
#include "engine/render/Image.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace engine {

class Application;
class SdlRenderTarget;

// The game without a window: the window's renderer drawing into a surface in memory. It installs
// a view of its pixel size and itself as the director's render target (and the SDL2_image codec
// when none is installed); frames are stepped by runFrame() (or by the caller, with
// Director::stepFrame). A frame is drawn only when a capture asks for one (or renderNow()), so
// logic never waits on drawing. Needs no display and no audio device.
class OffscreenPlatform : public Platform {
  public:
    static constexpr int kDefaultWidth = 540;
    static constexpr int kDefaultHeight = 960;

    explicit OffscreenPlatform(int width = kDefaultWidth, int height = kDefaultHeight,
                               const std::string& viewName = "Numora");
    // Takes itself out of the director (render target and view).
    ~OffscreenPlatform() override;
    OffscreenPlatform(const OffscreenPlatform&) = delete;
    OffscreenPlatform& operator=(const OffscreenPlatform&) = delete;

    // False when the surface or renderer could not be made (out of memory); nothing works then.
    bool isReady() const { return target_ != nullptr; }

    // The application's start: context attributes, then the launch hook. Its result.
    bool launch(Application& app);

    // As a window's run: launch() (0, or 1 after one line on stderr when the surface or the
    // launch failed); one director frame and the after-frame hook a runFrame(), each run even
    // after quit(), which only makes runFrame() say stop; end() leaves the scene to the owner.
    int begin(Application& app) override;
    bool runFrame() override;
    void end() override {}
    void quit() override { quitRequested_ = true; }
    void setAfterFrame(std::function<void(long frame)> hook) override { afterFrame_ = std::move(hook); }
    // Captures finish in their own frame (waitForCaptures()), or at once (finishCaptures()).
    void finishCaptures() override;

    // The output becomes width x height pixels, as a resized window does: a new surface and
    // renderer (textures upload again on first use), the view's frame, then the director's
    // resize. Captures being encoded finish first; call it between frames. False (and nothing
    // changed) when the new surface cannot be made.
    bool resize(int width, int height);

    // Draws the running scene now, outside the frame loop (pixel tests).
    void renderNow();
    // A pixel of the last drawn picture, (0, 0) at the top-left; opaque.
    Color4B readPixel(int x, int y) const;
    // The pixel under a design point (y up).
    Color4B readPixelAtPoint(Vec2 point) const;
    // The last drawn picture as RGB.
    Image readImage() const;

    // Blocks until every capture asked for is encoded; their callbacks run in the next frame.
    void waitForCaptures() override;

    int width() const { return width_; }
    int height() const { return height_; }
    SdlRenderTarget* target() const { return target_.get(); }

  private:
    int width_;
    int height_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlRenderTarget> target_;
    bool installedCodec_ = false;
    std::function<void(long frame)> afterFrame_;
    long frame_ = 0;
    bool quitRequested_ = false;
};

}  // namespace engine
