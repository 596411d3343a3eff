#pragma once

#include <cstdint>

namespace numora {

// What plays or watches a run frame by frame (a replay's events, the scripted input, the bot, the
// recorder): told after every frame, and once after the launch with frame 0, in the window and
// headless alike (FrameLoop).
class FrameDriver {
  public:
    virtual ~FrameDriver() = default;
    virtual void afterFrame(uint64_t frame) = 0;
    // True once the driver has run to its end and the run should stop with it.
    virtual bool finished() const { return false; }
};

}  // namespace numora
