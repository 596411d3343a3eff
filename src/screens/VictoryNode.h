#pragma once

#include "engine/ui/Layout.h"

namespace engine {
template <typename T>
class RefVector;
}

namespace numora {

class CorianderNode;
class GameLayer;

// The victory dialog, shown the first time a tile reaches 11 in a game.
// For now a plain full-screen container: it fades in and out and shows nothing yet.
class VictoryNode : public engine::ui::Layout {
  public:
    friend class engine::Factory;

    static constexpr float kFadeIn = 0.5f;
    static constexpr float kFadeOut = 0.5f;

    static VictoryNode* createWithNodeGameLayer(engine::Node* parent, GameLayer* layer);
    bool initWithNodeGameLayer(engine::Node* parent, GameLayer* layer);

    // Shows the screen and fades it in; returns the fade's duration.
    float activate();
    // Fades the screen out and then hides it; returns the fade's duration.
    float deactivate();

    // The game layer calls this every frame (the dialog is not scheduled itself); the confetti
    // will be spawned and moved here. Does nothing yet.
    void update(float dt) override;
    // The confetti alive on the dialog; null while there is none to keep.
    engine::RefVector<CorianderNode>* getConfettiNodes();

    GameLayer* gameLayer = nullptr;

  protected:
    VictoryNode() = default;
};

}  // namespace numora
