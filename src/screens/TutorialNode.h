#pragma once

#include "engine/base/Geometry.h"
#include "engine/ui/Layout.h"

namespace engine {
class Node;
class Sprite;
}  // namespace engine

namespace numora {

class GameLayer;

// The tutorial overlay over the board: one instruction panel per step, sliding in from the right,
// and a hand that taps the cell to use, with a ripple at its fingertip. The board side (the
// prepared board, the 3 x 2 window, advancing the steps) is the GridNode's; it calls goToStep()
// through the game layer after each merge. The overlay never takes a touch itself.
class TutorialNode : public engine::ui::Layout {
  public:
    friend class engine::Factory;

    static constexpr float kFadeIn = 0.5f;
    static constexpr float kFadeOut = 0.5f;
    // A panel slides in (and the previous one out) in this time.
    static constexpr float kSlideTime = 0.2f;
    // The hand starts tapping this long after its step shows (after the slide, from step 2 on).
    static constexpr float kHandDelay = 1.0f;
    // Tap cycles the hand goes through before it gives up: for as long as the step is shown.
    static constexpr int kHandRepeats = 999;
    // The hand image's place relative to the centre of the cell it taps, and the fingertip's
    // relative to the hand's.
    static constexpr float kHandOffsetX = 20.0f, kHandOffsetY = -33.0f;
    static constexpr float kFingertipOffsetX = -5.0f, kFingertipOffsetY = 18.0f;

    static TutorialNode* createWithNodeGameLayer(engine::Node* parent, GameLayer* layer);
    bool initWithNodeGameLayer(engine::Node* parent, GameLayer* layer);

    // Shows the overlay and fades it in; returns the fade's duration.
    float activate();
    // Fades the overlay out and then hides it; returns the fade's duration.
    float deactivate();

    // Shows the panel of step 1, 2 or 3 and, a moment later, the tapping hand; any other step
    // shows nothing (the game goes on under an empty overlay).
    void goToStep(int step);
    // Places the panels' pictures and the hand for a visible area of `visible` points; at
    // creation and after a resize (after the board's own layout: the hand points at its cells).
    void layout(engine::Size visible);
    // Hides the three panels and the hand.
    void hideAllSprites();
    // Starts a tap cycle of the hand at its step's cell; `repeats` more follow while the count
    // stays above 0.
    void animateHandSprite(int repeats);
    // Stops the hand at once and hides it.
    void stopAnimatingHandSprite();
    // Where the hand is drawn for the current step (scene points) and where its fingertip is.
    engine::Vec2 getHandStartingPosition() const;
    engine::Vec2 getHandTouchStartingPosition() const;

    int getCurrentStep() const { return currentStep; }
    int getHandAnimationRepeats() const { return handAnimationRepeats; }
    engine::Node* getStepContainer(int step) const;
    engine::Sprite* getHandSprite() const { return handSprite; }
    engine::Sprite* getHandPointerSprite() const { return handPointerSprite; }

  protected:
    TutorialNode() = default;

  private:
    // Panel `from` slides out to the left while panel `to` slides in from the right; the hand
    // follows once the slide is over.
    void slidePanels(engine::Node* from, engine::Node* to);
    // After kHandDelay, the hand starts unless something stopped it in between.
    void startHandLater();

    // Children, owned by the overlay (the sprites by their panels).
    engine::Node* step1Container = nullptr;
    engine::Node* step2Container = nullptr;
    engine::Node* step3Container = nullptr;
    engine::Sprite* step1TitleSprite = nullptr;
    engine::Sprite* step1Sprite = nullptr;
    engine::Sprite* step2TitleSprite = nullptr;
    engine::Sprite* step2Sprite = nullptr;
    engine::Sprite* step3Sprite = nullptr;
    engine::Sprite* step3TitleSprite = nullptr;
    engine::Sprite* handSprite = nullptr;
    engine::Sprite* handPointerSprite = nullptr;
    GameLayer* gameLayer = nullptr;
    int currentStep = 0;
    int handAnimationRepeats = 0;
};

}  // namespace numora
