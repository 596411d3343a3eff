#include "engine/platform/FramePacer.h"

#include <algorithm>

namespace engine {

bool FramePacer::shouldStep(double nowMs, double intervalMs) {
    if (!started_) {
        started_ = true;
        lastMs_ = nowMs;
        lagMs_ = 0;
        return true;
    }
    // Late callbacks are made up for by stepping on the next ones (at most one step each), but
    // never more than two intervals' worth: after a stall the game goes on, it does not rush.
    lagMs_ = std::clamp(lagMs_ + (nowMs - lastMs_), -intervalMs, 2 * intervalMs);
    lastMs_ = nowMs;
    // A callback a little early (timer jitter) still steps; the lag carries the difference.
    if (lagMs_ < intervalMs * 0.75) return false;
    lagMs_ -= intervalMs;
    return true;
}

}  // namespace engine
