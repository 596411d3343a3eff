#include "drive/ProcessEnd.h"

#include "bridge/MessageBridge.h"
#include "engine/platform/Platform.h"
#include "engine/scene/Director.h"
#include "engine/storage/SettingsStore.h"
#include "model/GridModel.h"
#include "screens/NumoraApplication.h"

namespace numora {

void endAsProcessExit(std::unique_ptr<NumoraApplication> app, std::unique_ptr<engine::Platform> platform) {
    engine::Director::shared().reset();
    app.reset();
    platform.reset();
    // The next start registers its callbacks again, on a new helper.
    MessageBridge::shared().resetForTesting();
    engine::SettingsStore::shared().reload();
    GridModel::getInstance()->resetModel();
}

}  // namespace numora
