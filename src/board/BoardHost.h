#pragma once

namespace engine {
class Node;
template <typename T>
class RefVector;
}  // namespace engine

namespace numora {

class CorianderNode;
class QuorelFWHelper;

// What the board asks of the layer that hosts it: the scores on the HUD, the advertisement
// pacing, the game network, the screenshot, the victory and game-over screens, the HUD's
// tutorial layout and the tutorial overlay. The game layer implements it; the board sees no
// screen class, so the board library depends only on the engine, the bridge and the model.
class BoardHost {
  public:
    // [SECTION] Scores
    virtual void updateScore() = 0;
    virtual void updateBestScore() = 0;
    virtual void sendBestScoreToGameNetwork() = 0;

    // [SECTION] Advertisements
    virtual void loadInterstitialIfNeeded() = 0;
    virtual void displayInterstitialIfNeeded() = 0;

    // [SECTION] Screens
    virtual void takeScreenshot() = 0;
    virtual void showVictory() = 0;
    virtual void showGameOver() = 0;
    // The HUD's top bar and tutorial frame (both on the HUD that holds the board).
    virtual void enableLayoutForTutorial() = 0;
    virtual void disableLayoutForTutorial() = 0;
    // The tutorial overlay's panel for this step.
    virtual void goToTutorialStep(int step) = 0;
    // The victory dialog's live confetti; null while the dialog keeps none.
    virtual engine::RefVector<CorianderNode>* getConfettiNodes() = 0;

    // [SECTION] Plumbing
    // The node delayed steps of the game flow run on (victory and game over).
    virtual engine::Node* getHostNode() = 0;
    // The native-services helper of the running application.
    virtual QuorelFWHelper& getFWHelper() = 0;

  protected:
    ~BoardHost() = default;
};

}  // namespace numora
