#pragma once

#include "engine/ui/Layout.h"

namespace numora {

class GameLayer;

// The tutorial overlay: one instruction panel per step and the tapping hand, over the board.
// For now a plain full-screen container: it fades in and out and shows nothing yet.
class TutorialNode : public engine::ui::Layout {
  public:
    friend class engine::Factory;

    static constexpr float kFadeIn = 0.5f;
    static constexpr float kFadeOut = 0.5f;

    static TutorialNode* createWithNodeGameLayer(engine::Node* parent, GameLayer* layer);
    bool initWithNodeGameLayer(engine::Node* parent, GameLayer* layer);

    // Shows the screen and fades it in; returns the fade's duration.
    float activate();
    // Fades the screen out and then hides it; returns the fade's duration.
    float deactivate();

    // Shows the panel of a tutorial step (nothing yet).
    void goToStep(int step);

    GameLayer* gameLayer = nullptr;

  protected:
    TutorialNode() = default;
};

}  // namespace numora
