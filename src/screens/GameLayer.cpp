#include "screens/GameLayer.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "board/GridNode.h"
#include "engine/scene/actions/Actions.h"
#include "engine/audio/SoundEngine.h"
#include "engine/base/NotificationCenter.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerGradient.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "model/GridModel.h"
#include "screens/GameNode.h"
#include "screens/GameoverNode.h"
#include "screens/MenuNode.h"
#include "screens/NumoraApplication.h"
#include "screens/PauseNode.h"
#include "screens/TutorialNode.h"
#include "screens/VictoryNode.h"

namespace numora {

using engine::Director;
using engine::SettingsStore;

namespace {

// Every effect the game plays, decoded once at start by a silent play.
constexpr const char* kSounds[] = {
    "fx_click.wav",    "fx_number1.wav",  "fx_number2.wav", "fx_number3.wav", "fx_number4.wav",
    "fx_number5.wav",  "fx_number6.wav",  "fx_number7.wav", "fx_number8.wav", "fx_number9.wav",
    "fx_number10.wav", "fx_number11.wav", "fx_release.wav", "fx_whoosh.wav",  "fx_victory.wav",
    "fx_camera.wav",   "fx_wood1.wav",    "fx_wood2.wav",   "fx_wood3.wav",   "fx_wood4.wav",
};

constexpr float kBannerDelay = 0.5f;
constexpr float kFlashFade = 0.5f;

std::string numberText(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    return text;
}

QuorelFWHelper& helper() {
    // The running application owns the one helper. Without one (a layer built on its own) a
    // helper of our own keeps the calls harmless: with no receiver attached they go nowhere.
    if (NumoraApplication* app = NumoraApplication::getInstance()) return app->fwHelper;
    static QuorelFWHelper* detached = new QuorelFWHelper();  // kept for the whole run
    return *detached;
}

}  // namespace

// [SECTION] Creation

engine::Scene* GameLayer::createScene() {
    engine::Scene* scene = engine::Scene::create();
    if (GameLayer* layer = GameLayer::create()) scene->addChild(layer);
    return scene;
}

GameLayer* GameLayer::create() { return engine::create<GameLayer>(); }

GameLayer::~GameLayer() { engine::NotificationCenter::shared().removeAllObservers(this); }

bool GameLayer::init() {
    if (!Layer::init()) return false;
    setKeyboardEnabled(true);
    const engine::Size visible = Director::shared().getVisibleSize();

    // Light grey at the bottom to almost white at the top.
    background = engine::LayerGradient::create(engine::Color4B(215, 215, 215, 255),
                                               engine::Color4B(247, 247, 247, 255),
                                               engine::Vec2(0.0f, visible.height));
    addChild(background);

    gameNode = GameNode::createWithNodeGameLayer(this, this);
    gameNode->setOpacity(0);
    gameNode->setVisible(false);

    // The menu is the screen shown at start-up: visible and opaque.
    menuNode = MenuNode::createWithNode(this);

    tutorialNode = TutorialNode::createWithNodeGameLayer(this, this);
    tutorialNode->setOpacity(0);
    tutorialNode->setVisible(false);

    pauseNode = PauseNode::createWithNode(this);
    pauseNode->gameLayer = this;
    pauseNode->setOpacity(0);
    pauseNode->setVisible(false);

    gameoverNode = GameoverNode::createWithNode(this);
    gameoverNode->setOpacity(0);
    gameoverNode->setVisible(false);

    victoryNode = VictoryNode::createWithNodeGameLayer(this, this);
    victoryNode->setOpacity(0);
    victoryNode->setVisible(false);

    whiteView = engine::Sprite::create("whiteDot.png");
    whiteView->setVisible(false);
    addChild(whiteView);
    layout(visible);
    // A resized window: the same screens, placed for its shape.
    engine::NotificationCenter::shared().addObserver(
        this, Director::kVisibleSizeChanged,
        [this](engine::Ref*) { layout(Director::shared().getVisibleSize()); });

    updateEventTimer = kHeartbeatInterval;
    scheduleUpdate();
    preloadSounds();

    const bool restored = GridModel::getInstance()->restoreGameFromSaveDataIfPresent();
    if (restored) {
        menuNode->setVisible(false);
        menuNode->deactivate();
        // The game just read is the one to start: the start does not read the file again.
        GridModel::getInstance()->handOverRestoredGame();
        startGame(true);
    }
    getFWHelper().didInit();
    if (!restored) {
        runAction(
            engine::Sequence::create({engine::DelayTime::create(kBannerDelay),
                                      engine::CallFunc::create([this] { getFWHelper().hideBanner(); })}));
    }
    return true;
}

QuorelFWHelper& GameLayer::getFWHelper() { return helper(); }

// [SECTION] Layout

void GameLayer::layout(engine::Size visible) {
    setContentSize(visible);
    background->setContentSize(visible);
    background->setVector(engine::Vec2(0.0f, visible.height));
    // One white pixel scaled over the whole screen, lower-left corner at the origin.
    whiteView->setScale(visible.width * 5.0f, visible.height * 5.0f);
    const engine::Size dot = whiteView->getContentSize();
    whiteView->setPosition(dot.width * 0.5f * whiteView->getScaleX(),
                           dot.height * 0.5f * whiteView->getScaleY());
    // The board first: the tutorial's hand is placed from it.
    gameNode->layout(visible);
    menuNode->layout(visible);
    tutorialNode->layout(visible);
    pauseNode->layout(visible);
    gameoverNode->layout(visible);
    victoryNode->layout(visible);
}

GridNode* GameLayer::getGridNode() const { return gameNode ? gameNode->getGridNode() : nullptr; }

// [SECTION] Screen switches

void GameLayer::startGame(bool restore) {
    runAction(
        engine::Sequence::create({engine::DelayTime::create(kBannerDelay),
                                  engine::CallFunc::create([this] { getFWHelper().displayBanner(true); })}));
    getFWHelper().trackEvent("Game", "New Game");
    gameNode->getGridNode()->startGame(restore);
    gameNode->activate();
}

void GameLayer::showMenu() {
    getFWHelper().hideBanner();
    menuNode->activate();
}

void GameLayer::showTutorial() {
    SettingsStore& store = SettingsStore::shared();
    store.setBoolForKey(kTutorialShownKey, true);
    store.flush();
    tutorialNode->goToStep(1);
    gameNode->activate();
    gameNode->getGridNode()->startTutorial();
    tutorialNode->activate();
}

void GameLayer::showPause() { pauseNode->activate(); }

void GameLayer::showGameOver() { gameoverNode->activate(); }

void GameLayer::showVictory() { victoryNode->activate(); }

// [SECTION] Advertisements

bool GameLayer::isInterstitialDue(int matchNumber) {
    // The native side owns the frequency. One below 1 (0.5 truncates to 0) cannot pace anything
    // and would divide by zero: we read it as "no interstitials". NaN counts as below 1; values
    // past the int range as the largest int.
    const float f = SettingsStore::shared().getFloatForKey(kInterstitialFrequencyKey, 1.0f);
    if (!(f >= 1.0f)) return false;
    const int frequency = f >= static_cast<float>(INT_MAX) ? INT_MAX : static_cast<int>(f);
    return matchNumber % frequency == 0;
}

void GameLayer::loadInterstitialIfNeeded() {
    const int match = SettingsStore::shared().getIntegerForKey(kMatchCountKey, 0) + 1;
    if (isInterstitialDue(match)) getFWHelper().loadInterstitial();
}

void GameLayer::displayInterstitialIfNeeded() {
    SettingsStore& store = SettingsStore::shared();
    const int match = store.getIntegerForKey(kMatchCountKey, 0) + 1;
    if (isInterstitialDue(match)) getFWHelper().displayInterstitial();
    // Counts finished games, whether or not one was shown.
    store.setIntegerForKey(kMatchCountKey, match);
    store.flush();
}

// [SECTION] Scores

void GameLayer::sendBestScoreToGameNetwork() {
    GridModel* model = GridModel::getInstance();
    getFWHelper().submitScore(model->getCurrentScore(), 0, 0);
    getFWHelper().submitScore(model->getHigherCellNumber(), 1, 0);
}

void GameLayer::updateScore() {
    if (gameNode)
        gameNode->getScoreLabel()->setString(numberText(GridModel::getInstance()->getCurrentScore()));
}

void GameLayer::updateBestScore() {
    if (gameNode)
        gameNode->getBestScoreLabel()->setString(numberText(GridModel::getInstance()->getBestScore()));
}

// [SECTION] Flash, sounds, screenshot and sharing

void GameLayer::blinkWhiteView() {
    // A second flash starts again from full white.
    whiteView->stopAllActions();
    whiteView->setOpacity(255);
    whiteView->setVisible(true);
    engine::Sprite* view = whiteView;
    whiteView->runAction(
        engine::Sequence::create({engine::EaseSineIn::create(engine::FadeTo::create(kFlashFade, 0)),
                                  engine::CallFunc::create([view] { view->setVisible(false); })}));
}

void GameLayer::preloadSounds() {
    for (const char* file : kSounds) engine::SoundEngine::shared().playEffect(file, false, 1.0f, 0.0f, 0.0f);
}

std::string GameLayer::screenshotDirectory() {
    char dir[4096];
    std::snprintf(dir, sizeof dir, "%sexports", engine::FileUtils::shared().getWritablePath().c_str());
    return dir;
}

std::string GameLayer::screenshotPath() {
    char file[4096];
    std::snprintf(file, sizeof file, "%s/nmr_screenshot.png", screenshotDirectory().c_str());
    return file;
}

void GameLayer::takeScreenshot() {
    auto& files = engine::FileUtils::shared();
    const std::string dir = screenshotDirectory();
    if (!files.isDirectoryExist(dir)) files.createDirectory(dir);
    // The capture finishes a frame or more later; the callback holds the layer until then.
    engine::RefPtr<GameLayer> self(this);
    Director::shared().captureScreen(screenshotPath(), [self](bool succeeded, const std::string& outputFile) {
        self->screenshotCaptured(succeeded, outputFile);
    });
}

void GameLayer::screenshotCaptured(bool /*succeeded*/, const std::string& /*outputFile*/) {
    // A failed capture leaves the previous picture; a share is sent all the same.
}

void GameLayer::shareScreenshotWithTitleMessage(std::string title, std::string message) {
    blinkWhiteView();
    getFWHelper().share(std::move(message), std::move(title));
}

// [SECTION] Frame and keys

void GameLayer::update(float dt) {
    updateEventTimer -= dt;
    if (updateEventTimer <= 0.0f) {
        getFWHelper().trackEvent("Game", "Update");
        // Set, not added: a long frame does not bring the next beat closer.
        updateEventTimer = kHeartbeatInterval;
    }
    // The victory dialog is not scheduled itself; it rains confetti from here while visible.
    victoryNode->update(dt);
}

void GameLayer::onKeyReleased(engine::KeyCode key) {
    // What the back key means is the native side's to decide, in every screen.
    if (key == engine::KeyCode::BACK || key == engine::KeyCode::BACKSPACE) getFWHelper().backButtonPressed();
}

// [SECTION] Board host

void GameLayer::enableLayoutForTutorial() { gameNode->enableLayoutForTutorial(); }

void GameLayer::disableLayoutForTutorial() { gameNode->disableLayoutForTutorial(); }

void GameLayer::goToTutorialStep(int step) { tutorialNode->goToStep(step); }

engine::RefVector<CorianderNode>* GameLayer::getConfettiNodes() {
    return victoryNode ? victoryNode->getConfettiNodes() : nullptr;
}

}  // namespace numora
