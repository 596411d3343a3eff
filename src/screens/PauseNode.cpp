/*
 * Runs the dialog that asks whether to quit the game. Creation builds the frame and both buttons,
 * lays them out and attaches the dialog to its parent; the frame and the fades come from
 * DialogNode. Yes clears the save, starts both fades and leaves the return to the menu to a timed
 * action on the game layer, while no just fades the dialog out.
 */
#include "screens/PauseNode.h"

#include "engine/scene/actions/Actions.h"
#include "engine/scene/Director.h"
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
    // The parent must not be null, since the dialog adds itself to it below. A parent that is no
    // GameLayer leaves `gameLayer` null, and yes then does nothing.
    gameLayer = dynamic_cast<GameLayer*>(parent);
    if (!initDialog("dialog_quit.png")) return false;

    // No on the left of the centre line, yes on the right, their facing edges 20 points apart.
    yesButton =
        addButton("button_yes.png", [this](engine::Ref* s, TouchEventType t) { yesButtonPressed(s, t); });
    yesButton->setAnchorPoint(Vec2(0.0f, 0.5f));
    noButton =
        addButton("button_no.png", [this](engine::Ref* s, TouchEventType t) { noButtonPressed(s, t); });
    noButton->setAnchorPoint(Vec2(1.0f, 0.5f));

    layout(engine::Director::shared().getVisibleSize());
    parent->addChild(this);
    return true;
}

void PauseNode::layout(engine::Size visible) {
    const float w = visible.width, h = visible.height;
    layoutFrame(visible);
    // At a width of 320, yes has its left edge at 170 and no its right edge at 150, whatever the
    // images' widths.
    yesButton->setPosition(Vec2(w * 0.5f + kButtonGap * 0.5f, h * 0.5f - kButtonDrop));
    noButton->setPosition(Vec2(w * 0.5f - kButtonGap * 0.5f, h * 0.5f - kButtonDrop));
}

// [SECTION] Fades

float PauseNode::activate() { return fadeIn(kFadeIn); }

float PauseNode::deactivate() { return fadeOut(kFadeOut); }

// [SECTION] Buttons

void PauseNode::yesButtonPressed(engine::Ref* /*sender*/, TouchEventType type) {
    if (type != TouchEventType::ENDED || !gameLayer) return;
    playEffect("fx_click.wav", 0.5f);
    playEffect("fx_whoosh.wav", 0.3f);
    // Cleared in the same step, so the abandoned game is not resumed at the next start.
    GridModel::getInstance()->clearSave();
    // The time returned is also the wait before the menu shows.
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
