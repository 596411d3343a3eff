#include "screens/TutorialNode.h"

#include "engine/actions/Actions.h"
#include "engine/scene/Director.h"
#include "screens/GameLayer.h"

namespace numora {

TutorialNode* TutorialNode::createWithNodeGameLayer(engine::Node* parent, GameLayer* layer) {
    return engine::createWith<TutorialNode>(&TutorialNode::initWithNodeGameLayer, parent, layer);
}

bool TutorialNode::initWithNodeGameLayer(engine::Node* parent, GameLayer* layer) {
    if (!Layout::init()) return false;
    gameLayer = layer;
    setCascadeOpacityEnabled(true);
    setContentSize(engine::Director::shared().getVisibleSize());
    parent->addChild(this);
    return true;
}

float TutorialNode::activate() {
    setVisible(true);
    runAction(engine::FadeTo::create(kFadeIn, 255));
    return kFadeIn;
}

float TutorialNode::deactivate() {
    runAction(engine::Sequence::create(
        {engine::FadeTo::create(kFadeOut, 0), engine::CallFunc::create([this] { setVisible(false); })}));
    return kFadeOut;
}

void TutorialNode::goToStep(int /*step*/) {}

}  // namespace numora
