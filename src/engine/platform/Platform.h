#pragma once

#include <functional>

namespace engine {

class Application;

// What the game runs on: a desktop window (SdlPlatform) or a surface in memory
// (OffscreenPlatform). A run is begin(), runFrame() until it says stop, end(); run() does that
// with the platform's own pace between frames, and a host that owns the frame loop (the
// browser's animation frame) calls runFrame() from its own callback instead.
class Platform {
  public:
    virtual ~Platform() = default;

    // Launches `app` on this platform: 0, or non-zero after one line on stderr saying why.
    virtual int begin(Application& app) = 0;
    // One frame (the waiting input first), then the after-frame hook; false once the run should
    // end (closed, quit(), a frame limit).
    virtual bool runFrame() = 0;
    // Leaves as the end of a run does; the application given to begin() must outlive it.
    virtual void end() = 0;
    // Asks the run to end after the current frame.
    virtual void quit() = 0;
    // Runs after every frame with the number of frames run so far.
    virtual void setAfterFrame(std::function<void(long frame)> hook) = 0;
    // Between two frames: waits until the next one is due (a window keeps the director's pace;
    // offscreen frames run back to back).
    virtual void waitForNextFrame() {}
    // Blocks until every screen capture asked for is encoded (offscreen they are encoded beside
    // the frame loop); their callbacks run in the next frame.
    virtual void waitForCaptures() {}
    // The same, with the callbacks run now, so their files are finished without another frame.
    virtual void finishCaptures() {}

    // begin(), runFrame() and the pace until it says stop, end(): 0, or begin()'s failure.
    int run(Application& app);
};

}  // namespace engine
