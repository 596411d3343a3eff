#include "drive/HeadlessSession.h"

#include <cstdio>

#include "bridge/MessageBridge.h"
#include "engine/platform/offscreen/OffscreenPlatform.h"
#include "engine/scene/Director.h"
#include "engine/storage/SettingsStore.h"
#include "model/GridModel.h"
#include "screens/NumoraApplication.h"

namespace numora {

HeadlessSession::HeadlessSession(int width, int height) {
    auto tap = std::make_unique<SoundTap>(nullptr);
    sound_ = tap.get();
    engine::SoundEngine::install(std::move(tap));
    platform_ = std::make_unique<engine::OffscreenPlatform>(width, height, "My Game");
    MessageBridge::shared().setReceiver(&nativeSide_);
}

HeadlessSession::~HeadlessSession() {
    engine::Director::shared().reset();
    app_.reset();
    platform_.reset();
    // The next start registers its callbacks again, on a new helper.
    MessageBridge::shared().resetForTesting();
    engine::SettingsStore::shared().reload();
    GridModel::getInstance()->resetModel();
    engine::SoundEngine::install(nullptr);
}

bool HeadlessSession::launch() {
    if (!platform_->isReady()) {
        std::fprintf(stderr, "numora: cannot create the offscreen surface\n");
        return false;
    }
    app_ = NumoraApplication::nativeStart();
    if (!platform_->launch(*app_)) {
        std::fprintf(stderr, "numora: the game failed to start\n");
        return false;
    }
    return true;
}

void HeadlessSession::step() {
    engine::Director::shared().stepFrame();
    nativeSide_.pump();
}

uint64_t HeadlessSession::frame() const { return engine::Director::shared().getFrameCount(); }

}  // namespace numora
