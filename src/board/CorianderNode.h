#pragma once

#include "engine/base/Geometry.h"
#include "engine/scene/Node.h"

namespace engine {
class Sprite;
}

namespace numora {

class BoardHost;

// One piece of confetti on the victory dialog: a small rectangle in a tile colour that falls from
// above the top edge, drifts sideways in a wave, spins and flips, and takes itself away once it
// is below the bottom edge. It has no timer of its own: the dialog that keeps it steps it once a
// frame (update), so it moves only while the dialog shows.
class CorianderNode : public engine::Node {
  public:
    friend class engine::Factory;

    // Below this height a piece is gone for good.
    static constexpr float kBottomLimit = -30.0f;

    // Builds a piece at `position` and adds it to `parent` (z-order 0). `gameLayer` leads to the
    // dialog's list, which the piece leaves when it is done; it is not owned.
    static CorianderNode* createWithNodeGameLayerPosition(engine::Node* parent, BoardHost* gameLayer,
                                                          engine::Vec2 position);
    bool initWithNodeGameLayerPosition(engine::Node* parent, BoardHost* gameLayer, engine::Vec2 position);

    // One step of fall, sway, spin and flip; called by the owner, never by the scheduler.
    void update(float dt) override;
    // Takes the dot off the piece and the piece off its parent.
    void remove();

    engine::Sprite* getDotSprite() const { return dotSprite; }
    int getFrameCount() const { return frameCount; }
    float getSwayFrequency() const { return swayFrequency; }
    float getSwayOffset() const { return swayOffset; }
    float getVelocityX() const { return velocityX; }
    float getVelocityY() const { return velocityY; }
    float getSpinSpeed() const { return spinSpeed; }
    bool getIsFlipGrowing() const { return isFlipGrowing; }

  protected:
    CorianderNode() = default;

  private:
    // Child, owned by the tree until remove().
    engine::Sprite* dotSprite = nullptr;
    BoardHost* gameLayer = nullptr;
    int frameCount = 0;
    // Radians per step of the sideways wave.
    float swayFrequency = 0.0f;
    float swayOffset = 0.0f;
    // Points per step.
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    // Degrees per step.
    float spinSpeed = 0.0f;
    bool isFlipGrowing = false;
};

}  // namespace numora
