#pragma once

namespace engine {

// Decides which of a host's frame callbacks step the game when the host, not the game, sets the
// rate (the browser's animation frame follows the screen: 60, 120, 144 Hz...). Logic advances a
// fixed interval a step, so steps are kept to that interval on average: a faster screen skips
// callbacks, a slower one steps once per callback (the game then runs slow rather than jumping).
class FramePacer {
  public:
    // Whether the callback at `nowMs` (any monotonic clock, in milliseconds) steps a frame of
    // `intervalMs`. The first callback always steps.
    bool shouldStep(double nowMs, double intervalMs);

  private:
    bool started_ = false;
    double lastMs_ = 0;
    double lagMs_ = 0;  // time not yet stepped, within [-1, 2] intervals
};

}  // namespace engine
