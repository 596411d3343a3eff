#pragma once

#include <string>

#include "board/CorianderNode.h"
#include "engine/base/RefVector.h"
#include "screens/DialogNode.h"

namespace numora {

// The victory dialog, shown the first time a tile reaches 11 in a game: a shade, a fixed panel,
// continue (closes the dialog; play goes on towards 12) and share, with confetti raining over the
// screen for as long as the dialog is visible. Closing it also ends the game when the winning move
// left no move. Buttons take touches only between the end of the fade-in and the start of the
// fade-out, and act on the release only.
//
// The dialog is not scheduled: the game layer calls update() every frame, and the confetti moves
// only from there.
class VictoryNode : public DialogNode {
  public:
    friend class engine::Factory;

    static constexpr float kFadeIn = 0.5f;
    static constexpr float kFadeOut = 0.5f;
    static constexpr const char* kShareFormat =
        "It's not impossible, I got to 11! Try it yourself, play Numora now!\n%s";
    // Confetti starts this far above the top edge.
    static constexpr float kConfettiStartAbove = 20.0f;
    // Depth of the confetti that falls behind the panel, in front of the shade.
    static constexpr int kConfettiBehindDepth = -1;
    static constexpr int kShadeDepth = -2;

    static VictoryNode* createWithNodeGameLayer(engine::Node* parent, GameLayer* layer);
    bool initWithNodeGameLayer(engine::Node* parent, GameLayer* layer);

    // Shows the dialog and fades it in; its buttons take touches once the fade ends. Confetti
    // starts at once.
    float activate();
    // Buttons off at once; fades out, then hides, clears the confetti and, when no move is left,
    // ends the game.
    float deactivate();
    // Places the dialog for a visible area of `visible` points; at creation and after a resize.
    // Confetti already falling keeps falling where it is; new pieces start above the new top.
    void layout(engine::Size visible);

    // While visible: maybe one new piece of confetti, then one step for every piece.
    void update(float dt) override;

    void continueButtonPressed(engine::Ref* sender, engine::ui::TouchEventType type);
    void shareButtonPressed(engine::Ref* sender, engine::ui::TouchEventType type);

    // The boast sent with a shared victory.
    static std::string shareMessage();

    // The confetti alive on the dialog (each piece takes itself out when it has fallen).
    engine::RefVector<CorianderNode>* getConfettiNodes() { return &confettiNodes; }

    engine::Sprite* getShadeSprite() const { return shadeSprite; }
    engine::Sprite* getPanelSprite() const { return panelSprite; }
    engine::ui::Button* getShareButton() const { return shareButton; }
    engine::ui::Button* getContinueButton() const { return continueButton; }

  protected:
    VictoryNode() = default;

  private:
    void spawnConfetti();
    // End of the fade-out, once the dialog is hidden: the confetti goes, and the game ends if the
    // winning move left no move.
    void closed();

    // Children, owned by the dialog.
    engine::ui::Button* shareButton = nullptr;
    engine::ui::Button* continueButton = nullptr;
    engine::RefVector<CorianderNode> confettiNodes;
};

}  // namespace numora
