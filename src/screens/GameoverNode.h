#pragma once

#include "engine/ui/Layout.h"

namespace numora {

class GameLayer;

// The game-over dialog, shown when no move is left.
// For now a plain full-screen container: it fades in and out and shows nothing yet.
class GameoverNode : public engine::ui::Layout {
  public:
    friend class engine::Factory;

    static constexpr float kFadeIn = 1.5f;
    static constexpr float kFadeOut = 0.5f;

    static GameoverNode* createWithNode(engine::Node* parent);
    bool initWithNode(engine::Node* parent);

    // Shows the screen and fades it in; returns the fade's duration.
    float activate();
    // Fades the screen out and then hides it; returns the fade's duration.
    float deactivate();

    GameLayer* gameLayer = nullptr;

  protected:
    GameoverNode() = default;
};

}  // namespace numora
