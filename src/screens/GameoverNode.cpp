#include "screens/GameoverNode.h"

#include "engine/actions/Actions.h"
#include "engine/scene/Director.h"
#include "screens/GameLayer.h"

namespace numora {

GameoverNode* GameoverNode::createWithNode(engine::Node* parent) {
    return engine::createWith<GameoverNode>(&GameoverNode::initWithNode, parent);
}

bool GameoverNode::initWithNode(engine::Node* parent) {
    if (!Layout::init()) return false;
    gameLayer = dynamic_cast<GameLayer*>(parent);
    setCascadeOpacityEnabled(true);
    setContentSize(engine::Director::shared().getVisibleSize());
    parent->addChild(this);
    return true;
}

float GameoverNode::activate() {
    setVisible(true);
    runAction(engine::FadeTo::create(kFadeIn, 255));
    return kFadeIn;
}

float GameoverNode::deactivate() {
    runAction(engine::Sequence::create(
        {engine::FadeTo::create(kFadeOut, 0), engine::CallFunc::create([this] { setVisible(false); })}));
    return kFadeOut;
}

}  // namespace numora
