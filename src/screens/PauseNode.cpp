#include "screens/PauseNode.h"

#include "engine/actions/Actions.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "model/GridModel.h"
#include "screens/GameLayer.h"
#include "screens/GameNode.h"
#include "screens/ScreenParts.h"

namespace numora {

using engine::Vec2;
using engine::ui::TouchEventType;
using screenparts::playEffect;

PauseNode* PauseNode::createWithNode(engine::Node* parent) {
    return engine::createWith<PauseNode>(&PauseNode::initWithNode, parent);
}

bool PauseNode::initWithNode(engine::Node* parent) {
    if (!Layout::init()) return false;
    gameLayer = dynamic_cast<GameLayer*>(parent);
    setCascadeOpacityEnabled(true);
    // While shown, the dialog takes every touch: nothing beneath it reacts.
    setTouchEnabled(true);

    shadeSprite = screenparts::makeShade(engine::Director::shared().getVisibleSize());
    addChild(shadeSprite);

    panelSprite = engine::Sprite::create("dialog_quit.png");
    addChild(panelSprite);

    // No on the left of the centre line, yes on the right, their facing edges 20 points apart.
    yesButton = screenparts::makeDialogButton("button_yes.png");
    yesButton->setAnchorPoint(Vec2(0.0f, 0.5f));
    yesButton->addTouchEventListener([this](engine::Ref* s, TouchEventType t) { yesButtonPressed(s, t); });
    addChild(yesButton);

    noButton = screenparts::makeDialogButton("button_no.png");
    noButton->setAnchorPoint(Vec2(1.0f, 0.5f));
    noButton->addTouchEventListener([this](engine::Ref* s, TouchEventType t) { noButtonPressed(s, t); });
    addChild(noButton);

    layout(engine::Director::shared().getVisibleSize());
    parent->addChild(this);
    return true;
}

void PauseNode::layout(engine::Size visible) {
    const float w = visible.width, h = visible.height;
    setContentSize(visible);
    screenparts::placeShade(shadeSprite, visible);
    panelSprite->setPosition(w * 0.5f, h * 0.5f);
    yesButton->setPosition(Vec2(w * 0.5f + kButtonGap * 0.5f, h * 0.5f - kButtonDrop));
    noButton->setPosition(Vec2(w * 0.5f - kButtonGap * 0.5f, h * 0.5f - kButtonDrop));
}

// [SECTION] Fades

void PauseNode::setButtonsTouchEnabled(bool enabled) {
    yesButton->setTouchEnabled(enabled);
    noButton->setTouchEnabled(enabled);
}

float PauseNode::activate() {
    return screenparts::fadeScreenIn(this, kFadeIn, [this] { setButtonsTouchEnabled(true); });
}

float PauseNode::deactivate() {
    // Off at once: a second tap, or the other button, does nothing more.
    setButtonsTouchEnabled(false);
    return screenparts::fadeScreenOut(this, kFadeOut);
}

// [SECTION] Buttons

void PauseNode::yesButtonPressed(engine::Ref* /*sender*/, TouchEventType type) {
    if (type != TouchEventType::ENDED || !gameLayer) return;
    playEffect("fx_click.wav", 0.5f);
    playEffect("fx_whoosh.wav", 0.3f);
    // Cleared in the same step, so the abandoned game is not resumed at the next start.
    GridModel::getInstance()->clearSave();
    const float d = deactivate();
    gameLayer->getGameNode()->deactivate();
    GameLayer* layer = gameLayer;
    layer->runAction(engine::Sequence::create(
        {engine::DelayTime::create(d), engine::CallFunc::create([layer] { layer->showMenu(); })}));
}

void PauseNode::noButtonPressed(engine::Ref* /*sender*/, TouchEventType type) {
    if (type != TouchEventType::ENDED) return;
    playEffect("fx_click.wav", 0.5f);
    deactivate();
}

}  // namespace numora
