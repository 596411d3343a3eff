#include "board/CorianderNode.h"

#include <cmath>

#include "board/BoardHost.h"
#include "board/TileNode.h"
#include "engine/base/Random.h"
#include "engine/base/RefVector.h"
#include "engine/scene/Sprite.h"

namespace numora {

namespace {

constexpr int kColorCount = 11;
constexpr float kDotScaleX = 100.0f;
constexpr float kDotScaleY = 50.0f;
constexpr float kSwayAmplitude = 2.0f;
constexpr double kFlipStep = 0.1;

// lo + q / (2^31 / (hi - lo)) in single precision, q from lrand48. The largest q round up to 2^31
// as floats and would give hi itself, so those stay just below it: the range is [lo, hi).
float randomBetween(float lo, float hi) {
    const float q = static_cast<float>(engine::Random::shared().lrand48());
    const float value = lo + q / (2147483648.0f / (hi - lo));
    return value < hi ? value : std::nextafter(hi, lo);
}

}  // namespace

CorianderNode* CorianderNode::createWithNodeGameLayerPosition(engine::Node* parent, BoardHost* layer,
                                                              engine::Vec2 position) {
    return engine::createWith<CorianderNode>(&CorianderNode::initWithNodeGameLayerPosition, parent, layer,
                                             position);
}

bool CorianderNode::initWithNodeGameLayerPosition(engine::Node* parent, BoardHost* layer,
                                                  engine::Vec2 position) {
    if (!Node::init()) return false;
    setCascadeOpacityEnabled(true);
    gameLayer = layer;
    frameCount = 0;
    isFlipGrowing = false;
    setPosition(position);

    // One of the eleven tile colours, each as likely.
    const uint32_t r = engine::Random::shared().arc4random();
    dotSprite = engine::Sprite::create("whiteDot.png");
    dotSprite->setScale(kDotScaleX, kDotScaleY);
    dotSprite->setColor(TileNode::getTileColorForNumber(static_cast<int>(r % kColorCount) + 1));
    addChild(dotSprite);

    // The draws keep this order, so a seeded game rains the same confetti.
    spinSpeed = randomBetween(0.0f, 5.0f);
    swayFrequency = randomBetween(0.0f, 0.1f);
    velocityX = randomBetween(-1.0f, 1.0f);
    velocityY = randomBetween(-5.0f, -1.0f);

    parent->addChild(this, 0);
    return true;
}

void CorianderNode::update(float /*dt*/) {
    ++frameCount;
    swayOffset = kSwayAmplitude * std::cos(static_cast<float>(frameCount) * swayFrequency);
    setRotation(getRotation() + spinSpeed);
    // The sway adds up step after step: a small frequency gives a long, wide drift.
    const engine::Vec2 at = getPosition();
    setPosition(at.x + velocityX + swayOffset, at.y + velocityY);

    // The flip: the height shrinks to nothing and grows back, a full turn every 20 steps.
    if (isFlipGrowing) {
        setScaleY(static_cast<float>(getScaleY() + kFlipStep));
        if (getScaleY() >= 1.0f) isFlipGrowing = false;
    } else {
        setScaleY(static_cast<float>(getScaleY() - kFlipStep));
        if (getScaleY() <= 0.0f) isFlipGrowing = true;
    }

    if (getPositionY() < kBottomLimit) {
        remove();
        // Last: leaving the list may drop the last reference to this piece.
        if (engine::RefVector<CorianderNode>* list = gameLayer ? gameLayer->getConfettiNodes() : nullptr)
            list->eraseObject(this);
    }
}

void CorianderNode::remove() {
    if (dotSprite) {
        dotSprite->removeFromParent();
        dotSprite = nullptr;
    }
    removeFromParent();
}

}  // namespace numora
