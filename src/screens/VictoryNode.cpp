#include "screens/VictoryNode.h"

#include "engine/actions/Actions.h"
#include "engine/scene/Director.h"
#include "screens/GameLayer.h"

namespace numora {

VictoryNode* VictoryNode::createWithNodeGameLayer(engine::Node* parent, GameLayer* layer) {
    return engine::createWith<VictoryNode>(&VictoryNode::initWithNodeGameLayer, parent, layer);
}

bool VictoryNode::initWithNodeGameLayer(engine::Node* parent, GameLayer* layer) {
    if (!Layout::init()) return false;
    gameLayer = layer;
    setCascadeOpacityEnabled(true);
    setContentSize(engine::Director::shared().getVisibleSize());
    parent->addChild(this);
    return true;
}

float VictoryNode::activate() {
    setVisible(true);
    runAction(engine::FadeTo::create(kFadeIn, 255));
    return kFadeIn;
}

float VictoryNode::deactivate() {
    runAction(engine::Sequence::create(
        {engine::FadeTo::create(kFadeOut, 0), engine::CallFunc::create([this] { setVisible(false); })}));
    return kFadeOut;
}

void VictoryNode::update(float /*dt*/) {}

engine::RefVector<CorianderNode>* VictoryNode::getConfettiNodes() { return nullptr; }

}  // namespace numora
