#include "screens/GameoverNode.h"

#include "bridge/QuorelFWHelper.h"
#include "engine/scene/actions/Actions.h"
#include "engine/scene/Director.h"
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
    gameLayer = dynamic_cast<GameLayer*>(parent);
    if (!initDialog("dialog_game_over.png")) return false;

    playButton =
        addButton("button_retry.png", [this](engine::Ref* s, TouchEventType t) { playButtonPressed(s, t); });
    playButton->setAnchorPoint(Vec2(0.5f, 0.5f));
    shareButton = addButton("button_share_mini.png",
                            [this](engine::Ref* s, TouchEventType t) { shareButtonPressed(s, t); });

    layout(engine::Director::shared().getVisibleSize());
    parent->addChild(this);
    return true;
}

void GameoverNode::layout(engine::Size visible) {
    const float w = visible.width, h = visible.height;
    layoutFrame(visible);
    playButton->setPosition(Vec2(w * 0.5f + kRetryOffsetX, h * 0.5f - kButtonDrop));
    // On the retry button's line, 12 points to the right of it.
    const float retryWidth = playButton->getContentSize().width;
    const float shareWidth = shareButton->getContentSize().width;
    shareButton->setPosition(playButton->getPosition() +
                             Vec2(shareWidth * 0.5f + retryWidth * 0.5f + kShareGap, 0.0f));
}

// [SECTION] Fades

float GameoverNode::activate() { return fadeIn(kFadeIn); }

// A second quick tap on retry starts no second game: the buttons are off from the first.
float GameoverNode::deactivate() { return fadeOut(kFadeOut); }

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
