#pragma once

#include <cstdint>
#include <memory>

#include "bridge/DesktopNativeSide.h"
#include "drive/SoundTap.h"

namespace engine {
class Platform;
}

namespace numora {

class NumoraApplication;

// One start of the game as the program runs it, on a given platform (a window, or offscreen):
// the desktop native side as the bridge's receiver, a sound tap over the given engine (null: a
// silent one), and the application, made and launched by launch(). The destructor ends the run
// as the process's exit does (endAsProcessExit), so the next session is the next start of the
// program on the same data folder.
class GameSession {
  public:
    GameSession(std::unique_ptr<engine::Platform> platform, std::unique_ptr<engine::SoundEngine> sound);
    virtual ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Makes the application and begins the platform with it: 0, or the platform's failure status
    // (said on stderr).
    int start();
    NumoraApplication& app() { return *app_; }
    uint64_t frame() const;

    DesktopNativeSide& nativeSide() { return nativeSide_; }
    SoundTap& sound() { return *sound_; }
    engine::Platform& basePlatform() { return *platform_; }

  private:
    DesktopNativeSide nativeSide_;
    SoundTap* sound_ = nullptr;  // installed in the engine, which owns it
    std::unique_ptr<engine::Platform> platform_;
    std::unique_ptr<NumoraApplication> app_;
};

}  // namespace numora
