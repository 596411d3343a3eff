#pragma once

#include <string>

#include "board/BoardHost.h"
#include "engine/scene/Layer.h"

namespace engine {
class LayerGradient;
class Scene;
class Sprite;
}  // namespace engine

namespace numora {

class GameNode;
class GameoverNode;
class GridNode;
class MenuNode;
class PauseNode;
class TutorialNode;
class VictoryNode;

// The root layer of the one scene. It creates every screen once and keeps it for the whole run,
// switches between them, preloads the sounds, draws the background and the white camera flash,
// refreshes the HUD's scores, paces the full-screen advertisements, sends the scores to the game
// network, forwards the back key to the native side and sends a heartbeat every 100 s.
//
// The state of the game flow is only which screens are visible.
class GameLayer : public engine::Layer, public BoardHost {
  public:
    friend class engine::Factory;

    static constexpr const char* kMatchCountKey = "qv_match_count";
    static constexpr const char* kInterstitialFrequencyKey = "qv_interstitialFrequency";
    static constexpr const char* kTutorialShownKey = "qv_tutorialAlreadyShown";
    static constexpr float kHeartbeatInterval = 100.0f;

    // A new scene holding a new layer.
    static engine::Scene* createScene();
    static GameLayer* create();
    bool init() override;
    ~GameLayer() override;

    // [SECTION] Screen switches
    void startGame(bool restore);
    void showMenu();
    void showTutorial();
    void showPause();
    void showGameOver() override;
    void showVictory() override;

    // [SECTION] Advertisements, scores, game network
    void loadInterstitialIfNeeded() override;
    void displayInterstitialIfNeeded() override;
    void sendBestScoreToGameNetwork() override;
    void updateScore() override;
    void updateBestScore() override;

    // [SECTION] Flash, sounds, screenshot and sharing
    void blinkWhiteView();
    void preloadSounds();
    // Captures the next drawn frame to screenshotPath().
    void takeScreenshot() override;
    void screenshotCaptured(bool succeeded, const std::string& outputFile);
    void shareScreenshotWithTitleMessage(std::string title, std::string message);
    // The writable folder, "exports/nmr_screenshot.png": the one picture a share refers to.
    static std::string screenshotDirectory();
    static std::string screenshotPath();

    // [SECTION] Layout
    // Places the background, the flash and every screen for a visible area of `visible` points;
    // at creation and again whenever the director's visible size changes. Only places and sizes:
    // what is shown, the board and every running action stay.
    void layout(engine::Size visible);

    // [SECTION] Frame and keys
    void update(float dt) override;
    void onKeyReleased(engine::KeyCode key) override;

    // [SECTION] The rest of what the board asks of its host
    void enableLayoutForTutorial() override;
    void disableLayoutForTutorial() override;
    void goToTutorialStep(int step) override;
    engine::RefVector<CorianderNode>* getConfettiNodes() override;
    engine::Node* getHostNode() override { return this; }
    QuorelFWHelper& getFWHelper() override;

    // [SECTION] The screens (children of the layer)
    GameNode* getGameNode() const { return gameNode; }
    GridNode* getGridNode() const;
    MenuNode* getMenuNode() const { return menuNode; }
    TutorialNode* getTutorialNode() const { return tutorialNode; }
    PauseNode* getPauseNode() const { return pauseNode; }
    GameoverNode* getGameoverNode() const { return gameoverNode; }
    VictoryNode* getVictoryNode() const { return victoryNode; }
    engine::Sprite* getWhiteView() const { return whiteView; }
    float getUpdateEventTimer() const { return updateEventTimer; }

  protected:
    GameLayer() = default;

  private:
    // Whether the game numbered `matchNumber` (from 1) loads and shows an interstitial.
    static bool isInterstitialDue(int matchNumber);

    // Children, owned by the layer.
    GameNode* gameNode = nullptr;
    MenuNode* menuNode = nullptr;
    TutorialNode* tutorialNode = nullptr;
    PauseNode* pauseNode = nullptr;
    GameoverNode* gameoverNode = nullptr;
    VictoryNode* victoryNode = nullptr;
    float updateEventTimer = 0.0f;
    engine::Sprite* whiteView = nullptr;
    engine::LayerGradient* background = nullptr;
};

}  // namespace numora
