/*
 * Assembles one run: the constructor installs the sound tap and the bridge's receiver, start()
 * makes the application and begins the platform with it, and the destructor ends both.
 */
#include "drive/GameSession.h"

#include "bridge/MessageBridge.h"
#include "drive/ProcessEnd.h"
#include "engine/platform/Platform.h"
#include "engine/scene/Director.h"
#include "screens/NumoraApplication.h"

namespace numora {

GameSession::GameSession(std::unique_ptr<engine::Platform> platform,
                         std::unique_ptr<engine::SoundEngine> sound) {
    auto tap = std::make_unique<SoundTap>(std::move(sound));
    // Taken before the move below empties `tap`.
    sound_ = tap.get();
    engine::SoundEngine::install(std::move(tap));
    platform_ = std::move(platform);
    MessageBridge::shared().setReceiver(&nativeSide_);
}

GameSession::~GameSession() {
    endAsProcessExit(std::move(app_), std::move(platform_));
    // The sound engine goes last, after the application and platform have ended.
    engine::SoundEngine::install(nullptr);
}

int GameSession::start() {
    app_ = NumoraApplication::nativeStart();
    return platform_->begin(*app_);
}

uint64_t GameSession::frame() const { return engine::Director::shared().getFrameCount(); }

}  // namespace numora
