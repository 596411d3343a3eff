/*
 * Runs a game session on an offscreen surface, one frame per step() call.
 */
#include "drive/HeadlessSession.h"

#include <memory>

#include "engine/platform/offscreen/OffscreenPlatform.h"

namespace numora {

HeadlessSession::HeadlessSession(int width, int height)
    : GameSession(std::make_unique<engine::OffscreenPlatform>(width, height, "My Game"), nullptr) {}

void HeadlessSession::step() {
    platform().runFrame();
    nativeSide().pump();
}

engine::OffscreenPlatform& HeadlessSession::platform() {
    // The constructor passes an OffscreenPlatform to the base, so this downcast holds.
    return static_cast<engine::OffscreenPlatform&>(basePlatform());
}

}  // namespace numora
