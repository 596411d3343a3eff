#pragma once

#include "screens/DialogNode.h"

namespace numora {

// The quit confirmation, opened by the HUD's home button over the game. Yes throws the game away
// (the saved game is cleared at once), fades the dialog and the HUD out and brings the menu back;
// no only closes the dialog. The board is not paused: the dialog just covers it, taking every
// touch that lands on it. Buttons take touches only between the end of a fade-in and the start of
// the next fade-out, and act on the release only.
class PauseNode : public DialogNode {
  public:
    friend class engine::Factory;

    static constexpr float kFadeIn = 0.5f;
    static constexpr float kFadeOut = 0.5f;
    // Buttons stand on one line this far below the centre, this far apart.
    static constexpr float kButtonDrop = 60.0f;
    static constexpr float kButtonGap = 20.0f;

    static PauseNode* createWithNode(engine::Node* parent);
    bool initWithNode(engine::Node* parent);

    // Shows the dialog and fades it in; its buttons take touches once the fade ends.
    float activate();
    // Buttons off at once, then fades out and hides.
    float deactivate();
    // Places the dialog for a visible area of `visible` points; at creation and after a resize.
    void layout(engine::Size visible);

    void yesButtonPressed(engine::Ref* sender, engine::ui::TouchEventType type);
    void noButtonPressed(engine::Ref* sender, engine::ui::TouchEventType type);

    engine::ui::Button* getYesButton() const { return yesButton; }
    engine::ui::Button* getNoButton() const { return noButton; }

  protected:
    PauseNode() = default;

  private:
    // Children, owned by the dialog.
    engine::ui::Button* yesButton = nullptr;
    engine::ui::Button* noButton = nullptr;
};

}  // namespace numora
