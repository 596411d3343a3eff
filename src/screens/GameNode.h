#pragma once

#include "engine/ui/Layout.h"
#include "screens/ScreenButtons.h"

namespace engine {
class Label;
class Sprite;
namespace ui {
class Button;
}
}  // namespace engine

namespace numora {

class GameLayer;
class GridNode;

// The in-game screen: the board, a top bar (title word, score and best-score badges with their
// labels, home button) and a bottom strip, laid out from the visible size and the board's
// geometry, 1.06 times larger on narrow screens. It also carries the white frame that marks the
// tutorial area while the tutorial runs.
class GameNode : public engine::ui::Layout {
  public:
    friend class engine::Factory;

    static constexpr float kFade = 0.5f;

    static GameNode* createWithNodeGameLayer(engine::Node* parent, GameLayer* gameLayer);
    bool initWithNodeGameLayer(engine::Node* parent, GameLayer* gameLayer);

    // Shows the HUD and fades it in; the home button takes touches once the fade ends.
    float activate();
    // Disables the home button at once, fades the HUD out and hides it.
    float deactivate();

    void enableLayoutForTutorial();
    void disableLayoutForTutorial();
    void hideTopBar();
    void showTopBar();
    void homeButtonPressed(engine::Ref* sender, engine::ui::TouchEventType type);

    // Does nothing; the HUD has no per-frame work of its own.
    void update(float dt) override;
    // Places the HUD, the board and the tutorial's frame for a visible area of `visible` points
    // (and the screen shape's element scale); at creation and after a resize.
    void layout(engine::Size visible);

    GridNode* getGridNode() const { return gridNode; }
    engine::Sprite* getTutorialFrame() const { return tutorialFrame; }
    engine::Sprite* getTitleSprite() const { return titleSprite; }
    engine::Sprite* getBestSprite() const { return bestSprite; }
    engine::Sprite* getScoreSprite() const { return scoreSprite; }
    engine::ui::Button* getHomeButton() const { return homeButton; }
    engine::Label* getScoreLabel() const { return scoreLabel; }
    engine::Label* getBestScoreLabel() const { return bestScoreLabel; }
    engine::Sprite* getBottomSprite() const { return bottomSprite; }

  protected:
    GameNode() = default;

  private:
    GameLayer* gameLayer = nullptr;
    // Children, owned by the HUD (the grid adds itself).
    GridNode* gridNode = nullptr;
    engine::Sprite* tutorialFrame = nullptr;
    engine::Sprite* titleSprite = nullptr;
    engine::Sprite* bestSprite = nullptr;
    engine::Sprite* scoreSprite = nullptr;
    engine::ui::Button* homeButton = nullptr;
    engine::Label* scoreLabel = nullptr;
    engine::Label* bestScoreLabel = nullptr;
    engine::Sprite* bottomSprite = nullptr;
    // The home button, on only while the HUD is fully shown.
    ScreenButtons buttons;
};

}  // namespace numora
