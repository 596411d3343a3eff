#pragma once

#include <string>

#include "screens/DialogNode.h"

namespace numora {

// The game-over dialog, shown 1.0 s after the last move: a shade, a fixed panel, retry (fades the
// dialog and the HUD out and starts a new game) and a small share button (the picture taken when
// the game ended, with a boast naming the highest number reached). Buttons take touches only
// between the end of the slow fade-in and the start of the fade-out, and act on the release only.
class GameoverNode : public DialogNode {
  public:
    friend class engine::Factory;

    static constexpr float kFadeIn = 1.5f;
    static constexpr float kFadeOut = 0.5f;
    static constexpr const char* kShareFormat = "I got to %d! Try it yourself, play Numora now!!\n%s";

    static GameoverNode* createWithNode(engine::Node* parent);
    bool initWithNode(engine::Node* parent);

    // Shows the dialog and fades it in; its buttons take touches once the fade ends.
    float activate();
    // Buttons off at once, then fades out and hides.
    float deactivate();
    // Places the dialog for a visible area of `visible` points; at creation and after a resize.
    void layout(engine::Size visible);

    void playButtonPressed(engine::Ref* sender, engine::ui::TouchEventType type);
    void shareButtonPressed(engine::Ref* sender, engine::ui::TouchEventType type);

    // The boast for a game whose highest tile was `highestNumber`.
    static std::string shareMessage(int highestNumber);

    engine::ui::Button* getPlayButton() const { return playButton; }
    engine::ui::Button* getShareButton() const { return shareButton; }

  protected:
    GameoverNode() = default;

  private:
    // Children, owned by the dialog.
    engine::ui::Button* playButton = nullptr;
    engine::ui::Button* shareButton = nullptr;
};

}  // namespace numora
