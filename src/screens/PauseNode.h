#pragma once

#include "engine/ui/Layout.h"

namespace numora {

class GameLayer;

// The quit confirmation dialog, opened by the HUD's home button.
// For now a plain full-screen container: it fades in and out and shows nothing yet.
class PauseNode : public engine::ui::Layout {
  public:
    friend class engine::Factory;

    static constexpr float kFadeIn = 0.5f;
    static constexpr float kFadeOut = 0.5f;

    static PauseNode* createWithNode(engine::Node* parent);
    bool initWithNode(engine::Node* parent);

    // Shows the screen and fades it in; returns the fade's duration.
    float activate();
    // Fades the screen out and then hides it; returns the fade's duration.
    float deactivate();

    // The game layer, given at creation and set again by the layer right after it.
    GameLayer* gameLayer = nullptr;

  protected:
    PauseNode() = default;
};

}  // namespace numora
