/*
 * Runs the platform's frames and decides when to stop. After each frame the platform calls back:
 * the pump goes first, then the drivers, then the stop tests.
 */
#include "drive/FrameLoop.h"

#include "drive/FrameDriver.h"
#include "engine/platform/Platform.h"
#include "engine/scene/Director.h"

namespace numora {

FrameLoop::FrameLoop(engine::Platform& platform, std::function<void()> pump)
    : platform_(platform), pump_(std::move(pump)) {
    // The callback holds this object, which must outlive the platform's last frame.
    platform_.setAfterFrame([this](long) {
        frame_ = engine::Director::shared().getFrameCount();
        if (pump_) pump_();
        if (!driversOff_) afterFrame(frame_);
    });
}

int FrameLoop::begin(const std::function<int()>& launch) {
    stopped_ = finished_ = false;
    // A failed launch returns its status before any driver is told.
    if (int status = launch(); status != 0) return status;
    frame_ = engine::Director::shared().getFrameCount();
    afterFrame(frame_);
    return 0;
}

void FrameLoop::afterFrame(uint64_t frame) {
    if (waitForCaptures_ && frame > 0) platform_.waitForCaptures();
    for (FrameDriver* driver : drivers_) driver->afterFrame(frame);
    // One finished driver ends the run, but only after all have seen the frame.
    for (FrameDriver* driver : drivers_) finished_ = finished_ || driver->finished();
    if (finished_ || (limit_ && frame >= *limit_) || (stopCheck_ && stopCheck_(frame))) {
        stopped_ = true;
        platform_.quit();
    }
}

bool FrameLoop::runFrame() {
    if (stopped_) return false;
    // The stopping frame itself returns false, so runToStop() does not wait again.
    return platform_.runFrame() && !stopped_;
}

void FrameLoop::runFrameWithoutDrivers() {
    // Pumping continues, but the stop tests are skipped too.
    driversOff_ = true;
    platform_.runFrame();
    driversOff_ = false;
}

void FrameLoop::end() { platform_.end(); }

void FrameLoop::runToStop() {
    while (runFrame()) platform_.waitForNextFrame();
}

}  // namespace numora
