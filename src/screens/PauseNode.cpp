#include "screens/PauseNode.h"

#include "engine/actions/Actions.h"
#include "engine/scene/Director.h"
#include "screens/GameLayer.h"

namespace numora {

PauseNode* PauseNode::createWithNode(engine::Node* parent) {
    return engine::createWith<PauseNode>(&PauseNode::initWithNode, parent);
}

bool PauseNode::initWithNode(engine::Node* parent) {
    if (!Layout::init()) return false;
    gameLayer = dynamic_cast<GameLayer*>(parent);
    setCascadeOpacityEnabled(true);
    setContentSize(engine::Director::shared().getVisibleSize());
    parent->addChild(this);
    return true;
}

float PauseNode::activate() {
    setVisible(true);
    runAction(engine::FadeTo::create(kFadeIn, 255));
    return kFadeIn;
}

float PauseNode::deactivate() {
    runAction(engine::Sequence::create(
        {engine::FadeTo::create(kFadeOut, 0), engine::CallFunc::create([this] { setVisible(false); })}));
    return kFadeOut;
}

}  // namespace numora
