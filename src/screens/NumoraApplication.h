#pragma once

#include <memory>

#include "bridge/QuorelFWHelper.h"
#include "engine/scene/Application.h"

namespace numora {

// The game's application object: configures the view when launching has finished and runs the
// one scene, which holds the GameLayer. It owns the one native-services helper, `fwHelper`.
class NumoraApplication : public engine::Application {
  public:
    // The native start hook: one debug line under "main", then the application object (and with
    // it the helper). Nothing else of the game runs until the platform reports the launch.
    static std::unique_ptr<NumoraApplication> nativeStart();

    NumoraApplication() = default;
    ~NumoraApplication() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void initContextAttributes() override;
    // Starts decoding the first screen's pictures for the window about to open.
    void applicationWillOpenWindow(int pixelWidth, int pixelHeight) override;

    // The running application object, or null when none is running.
    static NumoraApplication* getInstance();

    QuorelFWHelper fwHelper;
};

}  // namespace numora
