#pragma once

#include "bridge/QuorelFWHelper.h"
#include "engine/scene/Application.h"

namespace numora {

// Stands in for the game until its screens exist: configures the view the way the game does and
// shows a preview scene (background, a board of tiles, a label and a button with sound) that
// exercises drawing, touch and sound in the window and offscreen alike.
class PreviewApplication : public engine::Application {
  public:
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void initContextAttributes() override;

    // The one gateway to the native side, as the game will have it.
    QuorelFWHelper fwHelper;
};

}  // namespace numora
