#pragma once

#include "engine/ui/Layout.h"
#include "screens/ScreenButtons.h"

namespace engine::ui {
class Button;
}

namespace engine {
class Sprite;
}  // namespace engine

namespace numora {

class GameLayer;

// The title screen: a bottom strip, the title and five buttons (new game, how to play, sound
// on/off, leaderboard, rate). It starts games and the tutorial through its parent, the game
// layer, keeps the sound choice in the stored settings and forwards the leaderboard and rating
// requests and its analytics to the native side. Buttons act on release only.
class MenuNode : public engine::ui::Layout {
  public:
    friend class engine::Factory;

    static constexpr float kFade = 0.5f;
    static constexpr const char* kAudioDisabledKey = "qv_audio_disabled";

    static MenuNode* createWithNode(engine::Node* parent);
    bool initWithNode(engine::Node* parent);

    // Fades in; the buttons take touches once the fade ends.
    float activate();
    // Disables the buttons at once, fades out and hides.
    float deactivate();

    // Places the menu for a visible area of `visible` points; at creation and after a resize.
    void layout(engine::Size visible);

    void startButtonTouch(engine::Ref* sender, engine::ui::TouchEventType type);
    void helpButtonTouch(engine::Ref* sender, engine::ui::TouchEventType type);
    void soundButtonTouch(engine::Ref* sender, engine::ui::TouchEventType type);
    void leaderboardButtonTouch(engine::Ref* sender, engine::ui::TouchEventType type);
    void rateButtonTouch(engine::Ref* sender, engine::ui::TouchEventType type);

    engine::ui::Button* getStartButton() const { return startButton; }
    engine::ui::Button* getHelpButton() const { return helpButton; }
    engine::ui::Button* getSoundButton() const { return soundButton; }
    engine::ui::Button* getLeaderboardButton() const { return leaderboardButton; }
    engine::ui::Button* getRateButton() const { return rateButton; }

  protected:
    MenuNode() = default;

  private:
    // A handler acts only on a release while the menu is shown (visible, not transparent).
    bool acceptsRelease(engine::ui::TouchEventType type) const;
    GameLayer* gameLayer() const;

    // Children, owned by the menu.
    engine::ui::Button* startButton = nullptr;
    engine::ui::Button* helpButton = nullptr;
    engine::ui::Button* soundButton = nullptr;
    engine::ui::Button* leaderboardButton = nullptr;
    engine::ui::Button* rateButton = nullptr;
    engine::Sprite* titleSprite = nullptr;
    ScreenButtons buttons;
};

}  // namespace numora
