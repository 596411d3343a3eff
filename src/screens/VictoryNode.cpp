#include "screens/VictoryNode.h"

#include "board/CorianderNode.h"
#include "board/GridNode.h"
#include "bridge/QuorelFWHelper.h"
#include "engine/scene/actions/Actions.h"
#include "engine/base/Random.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "model/GridModel.h"
#include "screens/GameLayer.h"
#include "screens/GameLinks.h"
#include "screens/ScreenParts.h"

namespace numora {

using engine::Vec2;
using engine::ui::TouchEventType;
using screenparts::playEffect;

namespace {

constexpr float kShareLift = 15.0f;

}  // namespace

VictoryNode* VictoryNode::createWithNodeGameLayer(engine::Node* parent, GameLayer* layer) {
    return engine::createWith<VictoryNode>(&VictoryNode::initWithNodeGameLayer, parent, layer);
}

bool VictoryNode::initWithNodeGameLayer(engine::Node* parent, GameLayer* layer) {
    gameLayer = layer;
    // The shade lies below the confetti that falls behind the panel.
    if (!initDialog("dialog_win.png", kShadeDepth)) return false;

    continueButton = addButton("button_get12.png",
                               [this](engine::Ref* s, TouchEventType t) { continueButtonPressed(s, t); });
    shareButton =
        addButton("button_share.png", [this](engine::Ref* s, TouchEventType t) { shareButtonPressed(s, t); });

    layout(engine::Director::shared().getVisibleSize());
    parent->addChild(this);
    return true;
}

void VictoryNode::layout(engine::Size visible) {
    layoutFrame(visible);
    // Continue is centred on the panel's bottom edge, share a little above the panel's centre.
    const Vec2 panelAt = panelSprite->getPosition();
    const float panelHeight = panelSprite->getContentSize().height;
    continueButton->setPosition(Vec2(panelAt.x, panelAt.y - panelHeight * 0.5f));
    shareButton->setPosition(Vec2(panelAt.x, panelAt.y + kShareLift));
}

// [SECTION] Fades

float VictoryNode::activate() { return fadeIn(kFadeIn); }

float VictoryNode::deactivate() {
    return fadeOut(kFadeOut, [this] { closed(); });
}

void VictoryNode::closed() {
    // Every piece leaves the screen at once.
    confettiNodes.forEach([](CorianderNode* piece) { piece->remove(); });
    confettiNodes.clear();
    // The winning move may have left nothing to play: the game ends now, as any other.
    if (!GridModel::getInstance()->isAnyMoveAvailable() && gameLayer) {
        if (GridNode* grid = gameLayer->getGridNode()) grid->gameIsOver();
    }
}

// [SECTION] Confetti

void VictoryNode::update(float dt) {
    if (!isVisible()) return;
    // Two frames in three, on average, bring a new piece.
    if (engine::Random::shared().arc4random() % 3 != 0) spawnConfetti();
    // A piece that has fallen below the screen leaves the list during its own step; the pass
    // walks the list as it was when it began, so every other piece still gets its step.
    confettiNodes.forEach([dt](CorianderNode* piece) { piece->update(dt); });
}

void VictoryNode::spawnConfetti() {
    const engine::Size visible = engine::Director::shared().getVisibleSize();
    const auto width = static_cast<uint32_t>(static_cast<int>(visible.width));
    engine::Random& random = engine::Random::shared();
    const uint32_t x = width > 0 ? random.arc4random() % width : 0;
    CorianderNode* piece = CorianderNode::createWithNodeGameLayerPosition(
        this, gameLayer, Vec2(static_cast<float>(x), visible.height + kConfettiStartAbove));
    // Eight pieces in ten fall behind the panel and the buttons, the rest in front of them.
    if (random.arc4random() % 10 > 1) piece->setLocalZOrder(kConfettiBehindDepth);
    confettiNodes.pushBack(piece);
}

// [SECTION] Buttons

void VictoryNode::continueButtonPressed(engine::Ref* /*sender*/, TouchEventType type) {
    if (type != TouchEventType::ENDED) return;
    playEffect("fx_click.wav", 0.5f);
    deactivate();
}

std::string VictoryNode::shareMessage() {
    return screenparts::format(kShareFormat, GameLinks::shareLink().c_str());
}

void VictoryNode::shareButtonPressed(engine::Ref* /*sender*/, TouchEventType type) {
    if (type != TouchEventType::ENDED || !gameLayer) return;
    gameLayer->getFWHelper().trackEvent("Button", "Share Victory");
    playEffect("fx_camera.wav", 0.5f);
    gameLayer->shareScreenshotWithTitleMessage("Numora", shareMessage());
}

}  // namespace numora
