#include "screens/GameoverNode.h"

#include "bridge/QuorelFWHelper.h"
#include "engine/actions/Actions.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "model/GridModel.h"
#include "screens/GameLayer.h"
#include "screens/GameLinks.h"
#include "screens/GameNode.h"
#include "screens/ScreenParts.h"

namespace numora {

using engine::Vec2;
using engine::ui::TouchEventType;
using screenparts::playEffect;

namespace {

// Retry sits a little left of the centre line, the share button to its right.
constexpr float kRetryOffsetX = -33.0f;
constexpr float kButtonDrop = 60.0f;
constexpr float kShareGap = 12.0f;

}  // namespace

GameoverNode* GameoverNode::createWithNode(engine::Node* parent) {
    return engine::createWith<GameoverNode>(&GameoverNode::initWithNode, parent);
}

bool GameoverNode::initWithNode(engine::Node* parent) {
    if (!Layout::init()) return false;
    gameLayer = dynamic_cast<GameLayer*>(parent);
    setCascadeOpacityEnabled(true);
    // While shown, the dialog takes every touch: nothing beneath it reacts.
    setTouchEnabled(true);

    shadeSprite = screenparts::makeShade(engine::Director::shared().getVisibleSize());
    addChild(shadeSprite);

    panelSprite = engine::Sprite::create("dialog_game_over.png");
    addChild(panelSprite);

    playButton = screenparts::makeDialogButton("button_retry.png");
    playButton->setAnchorPoint(Vec2(0.5f, 0.5f));
    playButton->addTouchEventListener([this](engine::Ref* s, TouchEventType t) { playButtonPressed(s, t); });
    addChild(playButton);

    shareButton = screenparts::makeDialogButton("button_share_mini.png");
    shareButton->addTouchEventListener(
        [this](engine::Ref* s, TouchEventType t) { shareButtonPressed(s, t); });
    addChild(shareButton);

    layout(engine::Director::shared().getVisibleSize());
    parent->addChild(this);
    return true;
}

void GameoverNode::layout(engine::Size visible) {
    const float w = visible.width, h = visible.height;
    setContentSize(visible);
    screenparts::placeShade(shadeSprite, visible);
    panelSprite->setPosition(w * 0.5f, h * 0.5f);
    playButton->setPosition(Vec2(w * 0.5f + kRetryOffsetX, h * 0.5f - kButtonDrop));
    // On the retry button's line, 12 points to the right of it.
    const float retryWidth = playButton->getContentSize().width;
    const float shareWidth = shareButton->getContentSize().width;
    shareButton->setPosition(playButton->getPosition() +
                             Vec2(shareWidth * 0.5f + retryWidth * 0.5f + kShareGap, 0.0f));
}

// [SECTION] Fades

void GameoverNode::setButtonsTouchEnabled(bool enabled) {
    playButton->setTouchEnabled(enabled);
    shareButton->setTouchEnabled(enabled);
}

float GameoverNode::activate() {
    return screenparts::fadeScreenIn(this, kFadeIn, [this] { setButtonsTouchEnabled(true); });
}

float GameoverNode::deactivate() {
    // Off at once: a second quick tap starts no second game.
    setButtonsTouchEnabled(false);
    return screenparts::fadeScreenOut(this, kFadeOut);
}

// [SECTION] Buttons

void GameoverNode::playButtonPressed(engine::Ref* /*sender*/, TouchEventType type) {
    if (type != TouchEventType::ENDED || !gameLayer) return;
    playEffect("fx_click.wav", 0.5f);
    playEffect("fx_whoosh.wav", 0.3f);
    const float d = deactivate();
    gameLayer->getGameNode()->deactivate();
    // The finished game's save was cleared when it ended, so this begins a new one.
    GameLayer* layer = gameLayer;
    layer->runAction(engine::Sequence::create(
        {engine::DelayTime::create(d), engine::CallFunc::create([layer] { layer->startGame(true); })}));
}

std::string GameoverNode::shareMessage(int highestNumber) {
    return screenparts::format(kShareFormat, highestNumber, GameLinks::shareLink().c_str());
}

void GameoverNode::shareButtonPressed(engine::Ref* /*sender*/, TouchEventType type) {
    if (type != TouchEventType::ENDED || !gameLayer) return;
    gameLayer->getFWHelper().trackEvent("Button", "Share Game Over");
    playEffect("fx_camera.wav", 0.5f);
    const int highest = GridModel::getInstance()->getHigherCellNumber();
    gameLayer->shareScreenshotWithTitleMessage("Numora", shareMessage(highest));
}

}  // namespace numora
