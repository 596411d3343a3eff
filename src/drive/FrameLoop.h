#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace engine {
class Platform;
}

namespace numora {

class FrameDriver;

// The one frame loop of a run, on whichever platform: after the launch and after every frame,
// the native side's replies (`pump`), then each driver in the order added; the run stops after
// the frame in which a driver finished, the frame limit was reached or `shouldStop` said so.
// runToStop() paces it as the platform does; a host with its own loop (the browser) calls
// runFrame() from its callback instead.
class FrameLoop {
  public:
    FrameLoop(engine::Platform& platform, std::function<void()> pump);
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    void add(FrameDriver& driver) { drivers_.push_back(&driver); }
    // Stop after this many frames; none: until a driver, a check or the platform ends it.
    void setFrameLimit(std::optional<uint64_t> limit) { limit_ = limit; }
    // Asked after the drivers when nothing else stopped the run, with the frame just run (0:
    // the launch); true stops it.
    void setStopCheck(std::function<bool(uint64_t frame)> check) { stopCheck_ = std::move(check); }
    // The captures of a frame are encoded before its drivers run (a script's pictures).
    void setWaitForCaptures(bool wait) { waitForCaptures_ = wait; }

    // `launch` begins the platform with the application (0, or its failure status, which this
    // returns); then the drivers at frame 0.
    int begin(const std::function<int()>& launch);
    // One frame and its drivers; false once the run has stopped.
    bool runFrame();
    // One more frame for the picture a capture asked for, with the native side's replies and no
    // driver (offscreen, which steps frames after a stop).
    void runFrameWithoutDrivers();
    void end();
    // Frames at the platform's pace until the run stops.
    void runToStop();

    // True once a driver finished.
    bool driverFinished() const { return finished_; }
    // The frames run so far.
    uint64_t frame() const { return frame_; }

  private:
    void afterFrame(uint64_t frame);

    engine::Platform& platform_;
    std::function<void()> pump_;
    std::vector<FrameDriver*> drivers_;
    std::optional<uint64_t> limit_;
    std::function<bool(uint64_t)> stopCheck_;
    bool waitForCaptures_ = false;
    bool stopped_ = false;
    bool finished_ = false;
    bool driversOff_ = false;
    uint64_t frame_ = 0;
};

}  // namespace numora
