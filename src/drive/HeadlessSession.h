#pragma once

#include <cstdint>

#include "drive/GameSession.h"

namespace engine {
class OffscreenPlatform;
}

namespace numora {

// One start of the game offscreen, as the program runs it with --headless: a game session on an
// offscreen surface over a silent sound engine. Frames are stepped by the caller.
class HeadlessSession : public GameSession {
  public:
    HeadlessSession(int width, int height);

    // False, with one line on stderr, when the surface or the launch failed.
    bool launch() { return start() == 0; }
    // One frame, then the native side's replies.
    void step();

    engine::OffscreenPlatform& platform();
};

}  // namespace numora
