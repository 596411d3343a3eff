#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderTarget.h"
#include "engine/scene/ScreenFit.h"

namespace engine {

class Node;
class Scene;
class View;

enum class ResolutionPolicy {
    // The design width spans the screen width; the visible height follows the screen's shape.
    FIXED_WIDTH,
};

// Runs the scene. One frame, in this order: dispatch queued input, advance actions, run per-frame
// hooks, draw (when the target wants a picture), finish screen captures, drain the autorelease pool.
class Director {
  public:
    static Director& shared();

    // [SECTION] View configuration
    void setView(View* view);
    View* getView() const { return view_; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return designSize_; }
    // The area the game may draw in, in points: (design width, design width × frame height ÷ frame
    // width), at least the design height (ScreenFit). Set when the view or the design is set, and
    // again by outputResized().
    Size getVisibleSize() const;
    // Posted (with no object) when outputResized() changed the visible size: every screen lays
    // itself out again for the new one.
    static constexpr const char* kVisibleSizeChanged = "director_visible_size_changed";
    // The output took a new size (the view's frame is already set to it): a resized window, full
    // screen, a rotated page. The visible size follows the rule for the new shape; when it changed,
    // the running scene (and an overlay) takes it as its size, kVisibleSizeChanged is posted, and
    // the game's picture under an overlay is taken again.
    void outputResized();
    Vec2 getVisibleOrigin() const { return {0.0f, 0.0f}; }
    // Where the picture sits on the output as it is now (the render target's size, else the view's).
    ScreenFit getScreenFit() const;
    // Design points → pixels of the output.
    float getPointToPixelScale() const;
    // The colours of the bands beside (and above, below) the picture on an output of another
    // shape: the bottom colour at the picture's bottom edge blending to the top colour at its top,
    // as the game's own background does. Black until set.
    void setBandColors(Color4B bottom, Color4B top) {
        bandBottom_ = bottom;
        bandTop_ = top;
    }
    // File pixels per design point of the game's images. Pushed, with the output's pixels per
    // point, into the texture cache and the render target.
    void setContentScaleFactor(float factor);
    float getContentScaleFactor() const { return contentScale_; }
    void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
    double getAnimationInterval() const { return animationInterval_; }

    // [SECTION] Scenes and the frame loop
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return runningScene_; }
    // Background stops the loop: no frames, no hooks, no actions.
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }

    // One frame of dt seconds. Does nothing while the loop is stopped.
    void mainLoop(double dt);
    // One frame at the animation interval (headless runs and tests).
    void stepFrame() { mainLoop(animationInterval_); }
    void stepFrames(int count);
    uint64_t getFrameCount() const { return frameCount_; }
    double getTotalTime() const { return totalTime_; }

    // [SECTION] Overlays
    // A screen of the host's own over the game (the desktop's leaderboard), as another screen
    // covers the game on a phone. From the next frame on, the application gets its background
    // hook (its frames stop), its last picture stays on the output under the overlay, and every
    // touch and key goes to the overlay's scene alone. closeOverlay() takes it away at the next
    // frame and the application gets its foreground hook. A second overlay replaces the first.
    // While shown, the overlay's own update(dt) runs once a frame (the game's scheduler does not).
    void showOverlay(Scene* overlay);
    void closeOverlay();
    // The overlay shown now or about to be; null when none.
    Scene* getOverlay() const;

    // A short notice over everything (where a shared picture went): drawn on top of the scene or
    // the overlay for `seconds` of frames, fading out at the end; it takes no input. A new one
    // replaces the one shown.
    void showNotice(Node* notice, float seconds);
    Node* getNotice() const { return notice_; }

    // [SECTION] Drawing and capture
    // The target's pixels per point (its output width over the design width) are set here and
    // kept up to date when the design size, the view or the content scale change.
    void setRenderTarget(RenderTarget* target);
    RenderTarget* getRenderTarget() const { return renderTarget_; }
    // Captures the next drawn frame into a PNG at `path` and calls back (on the main thread).
    // Without a render target the callback reports failure at the end of the frame.
    void captureScreen(const std::string& path, RenderTarget::CaptureCallback callback);
    // The picture as the next frame would draw it: the scene, or the overlay over the game.
    const DrawList& buildDrawList();

    // Test hook: runs at each stage of every frame ("input", "actions", "update", "draw",
    // "capture", "drain").
    void setFrameStageObserverForTesting(std::function<void(const char*)> observer) {
        stageObserver_ = std::move(observer);
    }

    // Ends the run: drops the scene, actions, hooks and listeners (tests, shutdown).
    void reset();

  private:
    Director() = default;
    // Tells the texture cache and the render target the content scale and the output's pixels
    // per point; render code never reads the director.
    void pushOutputScale();
    void stage(const char* name) {
        if (stageObserver_) stageObserver_(name);
    }

    void fixVisibleSize();
    // Opens or closes the overlay asked for since the last frame.
    void applyOverlayChange();
    // A frame of the overlay over the game's last picture.
    void overlayFrame(double dt);
    void finishFrame();
    void addBands(DrawList& list) const;
    void visitGame(DrawList& list);

    View* view_ = nullptr;
    Size designSize_{320.0f, 480.0f};
    Size visibleSize_{320.0f, 480.0f};
    Color4B bandBottom_{0, 0, 0, 255};
    Color4B bandTop_{0, 0, 0, 255};
    float contentScale_ = 1.0f;
    double animationInterval_ = 1.0 / 60.0;
    Scene* runningScene_ = nullptr;
    bool animating_ = true;
    uint64_t frameCount_ = 0;
    double totalTime_ = 0.0;
    RenderTarget* renderTarget_ = nullptr;
    DrawList drawList_;
    Scene* overlay_ = nullptr;         // retained
    Scene* pendingOverlay_ = nullptr;  // retained; shown at the next frame
    bool overlayChangePending_ = false;
    DrawList gamePicture_;
    Node* notice_ = nullptr;  // retained
    float noticeLeft_ = 0.0f;
    void stepNotice(double dt);  // the game's last picture, while an overlay covers it
    std::vector<RenderTarget::CaptureCallback> failedCaptures_;
    std::function<void(const char*)> stageObserver_;
};

}  // namespace engine
