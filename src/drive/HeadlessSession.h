#pragma once

#include <cstdint>
#include <memory>

#include "bridge/DesktopNativeSide.h"
#include "drive/SoundTap.h"

namespace engine {
class OffscreenPlatform;
}

namespace numora {

class NumoraApplication;

// One start of the game offscreen, as the program runs it with --headless: the desktop native
// side, a sound tap over a silent engine, the application launched on an offscreen surface.
// Frames are stepped by the caller. The destructor ends the run as closing the program does
// (scene, application, bridge registrations, the settings store's and the model's memory), so
// the next session is the next start of the program on the same data folder.
class HeadlessSession {
  public:
    HeadlessSession(int width, int height);
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    // False, with one line on stderr, when the surface or the launch failed.
    bool launch();
    // One frame, then the native side's replies.
    void step();
    uint64_t frame() const;

    DesktopNativeSide& nativeSide() { return nativeSide_; }
    SoundTap& sound() { return *sound_; }
    engine::OffscreenPlatform& platform() { return *platform_; }

  private:
    DesktopNativeSide nativeSide_;
    SoundTap* sound_ = nullptr;  // installed in the engine, which owns it
    std::unique_ptr<engine::OffscreenPlatform> platform_;
    std::unique_ptr<NumoraApplication> app_;
};

}  // namespace numora
