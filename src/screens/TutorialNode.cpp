/*
 * Draws the tutorial's panels and moves them and the pointing hand from step to step. goToStep()
 * clears the old state, shows or slides the panels and arms the hand, which starts after a delay.
 * One tap of the hand is a chain of actions, press, ripple, then rest and fade, whose last
 * callback starts the next tap. `handAnimationRepeats` is the shared switch: the delay and each
 * stage check it, so setting it to 0 stops the hand even where an action is still pending.
 * `currentStep` decides which cell the hand points at.
 */
#include "screens/TutorialNode.h"

#include "board/GridNode.h"
#include "engine/scene/actions/Actions.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "screens/GameLayer.h"
#include "screens/ScreenParts.h"

namespace numora {

using engine::Vec2;

namespace {

// One tap of the hand: it presses down from twice its size, half transparent; the ripple spreads
// from the fingertip; the hand rests, then fades. 0.975 s in all.
constexpr float kPressTime = 0.3f * 0.75f;
// The lift runs beside the ripple and is shorter, so it adds nothing to the length of a cycle.
constexpr float kLiftTime = 0.15f;
constexpr float kRippleTime = 0.3f;
constexpr float kRestTime = 0.3f;
constexpr float kHandFadeTime = 0.15f;
constexpr uint8_t kHandStartOpacity = 50;
constexpr float kHandStartScale = 2.0f;
constexpr float kHandLiftScale = 1.1f;
constexpr float kRippleEndScale = 2.0f;

engine::Node* makeContainer(engine::Node* parent, Vec2 at) {
    engine::Node* container = engine::Node::create();
    // Opacity has to cascade at each level: the overlay passes its fade to the panels, and they
    // pass it to their sprites.
    container->setCascadeOpacityEnabled(true);
    container->setPosition(at);
    parent->addChild(container);
    return container;
}

engine::Sprite* addSprite(engine::Node* parent, const char* image, Vec2 at) {
    engine::Sprite* sprite = engine::Sprite::create(image);
    sprite->setPosition(at);
    parent->addChild(sprite);
    return sprite;
}

}  // namespace

TutorialNode* TutorialNode::createWithNodeGameLayer(engine::Node* parent, GameLayer* layer) {
    return engine::createWith<TutorialNode>(&TutorialNode::initWithNodeGameLayer, parent, layer);
}

bool TutorialNode::initWithNodeGameLayer(engine::Node* parent, GameLayer* layer) {
    if (!Layout::init()) return false;
    // May be null; the hand is then placed without the board's position.
    gameLayer = layer;
    setCascadeOpacityEnabled(true);
    const engine::Size visible = engine::Director::shared().getVisibleSize();
    const float w = visible.width;
    // The overlay lies over the board and must never take its touches.
    setTouchEnabled(false);

    // Panel 1 in place, the others waiting just off the right edge (the width is the design's at
    // every shape, so a resize never moves them).
    step1Container = makeContainer(this, Vec2(0.0f, 0.0f));
    step2Container = makeContainer(this, Vec2(w, 0.0f));
    step3Container = makeContainer(this, Vec2(w, 0.0f));

    step1TitleSprite = addSprite(step1Container, "tutorial_1_title.png", Vec2());
    step1Sprite = addSprite(step1Container, "tutorial_step1.png", Vec2());
    step2TitleSprite = addSprite(step2Container, "tutorial_step2_title.png", Vec2());
    step2Sprite = addSprite(step2Container, "tutorial_step2.png", Vec2());
    step3Sprite = addSprite(step3Container, "tutorial_step3.png", Vec2());
    step3TitleSprite = addSprite(step3Container, "tutorial_step3_title.png", Vec2());

    // The ripple first, so the hand draws over it.
    handPointerSprite = addSprite(this, "finger_pointer.png", Vec2());
    handPointerSprite->setVisible(false);
    handSprite = addSprite(this, "finger.png", Vec2());
    handSprite->setVisible(false);

    // Needs all the sprites and `gameLayer` in place, since it positions each of them and asks the
    // board where the hand goes.
    layout(visible);
    parent->addChild(this);
    return true;
}

void TutorialNode::layout(engine::Size visible) {
    const float w = visible.width, h = visible.height;
    setContentSize(visible);
    // Both heights are shares of the visible height: at 320 x 480 the titles stand at (160, 288)
    // and the pictures at (160, 384).
    const Vec2 titleAt(w * 0.5f, static_cast<float>(h * 0.6));
    const Vec2 pictureAt(w * 0.5f, static_cast<float>(h * 0.8));
    for (engine::Sprite* title : {step1TitleSprite, step2TitleSprite, step3TitleSprite})
        title->setPosition(titleAt);
    for (engine::Sprite* picture : {step1Sprite, step2Sprite, step3Sprite}) picture->setPosition(pictureAt);
    // The hand's actions only scale and fade it: its place is the cell it points at.
    handSprite->setPosition(getHandStartingPosition());
    handPointerSprite->setPosition(getHandTouchStartingPosition());
}

// [SECTION] Fades

float TutorialNode::activate() { return screenparts::fadeScreenIn(this, kFadeIn); }

float TutorialNode::deactivate() { return screenparts::fadeScreenOut(this, kFadeOut); }

// [SECTION] Steps

engine::Node* TutorialNode::getStepContainer(int step) const {
    switch (step) {
        case 1:
            return step1Container;
        case 2:
            return step2Container;
        case 3:
            return step3Container;
        default:
            return nullptr;
    }
}

void TutorialNode::goToStep(int step) {
    // Set before anything else, because the hand's position is worked out from it.
    currentStep = step;
    hideAllSprites();
    // Also sets the repeat count to 0, so each step that wants the hand has to arm it again.
    stopAnimatingHandSprite();
    switch (step) {
        case 1:
            // Panel 1 never slides back: it shows in place.
            step1Container->setVisible(true);
            step1Container->setPosition(Vec2(0.0f, 0.0f));
            // Armed before the delay starts, as the delayed callback does nothing at a count of 0.
            handAnimationRepeats = kHandRepeats;
            startHandLater();
            break;
        case 2:
            slidePanels(step1Container, step2Container);
            break;
        case 3:
            slidePanels(step2Container, step3Container);
            break;
        default:
            break;  // the tutorial is over: nothing to show
    }
}

// Moves two panels together over kSlideTime. The hand is armed by the callback of the outgoing
// panel, so in steps 2 and 3 it first taps 1.2 s after goToStep(): 0.2 s of slide and 1 s of
// delay.
void TutorialNode::slidePanels(engine::Node* from, engine::Node* to) {
    const float w = engine::Director::shared().getVisibleSize().width;
    from->setVisible(true);
    to->setVisible(true);
    // Puts the incoming panel back at the right edge, wherever an earlier run of the tutorial left
    // it.
    to->setPosition(Vec2(w, 0.0f));
    from->runAction(engine::Sequence::create(
        {engine::MoveTo::create(kSlideTime, Vec2(-w, 0.0f)), engine::CallFunc::create([this, from] {
             // Hidden only once it is off the left edge, so that it stays in view while it slides.
             from->setVisible(false);
             handAnimationRepeats = kHandRepeats;
             startHandLater();
         })}));
    to->runAction(engine::MoveTo::create(kSlideTime, Vec2(0.0f, 0.0f)));
}

void TutorialNode::startHandLater() {
    // Runs on the overlay, not on the hand, so stopping the hand's actions does not cancel it. The
    // check of the count in the callback is what holds the hand back after a stop.
    runAction(
        engine::Sequence::create({engine::DelayTime::create(kHandDelay), engine::CallFunc::create([this] {
                                      if (handAnimationRepeats > 0) animateHandSprite(kHandRepeats);
                                  })}));
}

void TutorialNode::hideAllSprites() {
    step1Container->setVisible(false);
    step2Container->setVisible(false);
    step3Container->setVisible(false);
    handSprite->setVisible(false);
    handPointerSprite->setVisible(false);
}

// [SECTION] The hand

Vec2 TutorialNode::getHandStartingPosition() const {
    // The hand's place at cell (2, 0), the bottom-middle cell; steps 1 and 2 tap other cells.
    Vec2 at(0.0f, 0.0f);
    // The board gives the cell's place in its own coordinates, so its position is added. Without a
    // game layer or a board the base stays at (0, 0), and only the offsets below apply.
    if (GridNode* grid = gameLayer ? gameLayer->getGridNode() : nullptr)
        at = grid->getTileCoordinatesForTilePosition(Vec2(2.0f, 0.0f)) + grid->getPosition();
    // For a cell centred on (160, 100) the hand goes to (180, 67), and its fingertip comes to
    // (175, 85).
    at = at + Vec2(kHandOffsetX, kHandOffsetY);
    // One pitch is the distance between neighbouring cells. From (2, 0), step 1 goes one cell left
    // and one up, step 2 one cell right; any other step stays at (2, 0).
    const auto p = static_cast<float>(GridNode::pitch());
    if (currentStep == 1) {
        at = at + Vec2(-p, p);  // cell (1, 1)
    } else if (currentStep == 2) {
        at = at + Vec2(p, 0.0f);  // cell (3, 0)
    }
    return at;
}

Vec2 TutorialNode::getHandTouchStartingPosition() const {
    return getHandStartingPosition() + Vec2(kFingertipOffsetX, kFingertipOffsetY);
}

// Plays one tap and lets its last callback call this method again with the count less one. A call
// with 3 plays three taps: the count falls to 2, 1 and 0, and the call with 0 returns at once.
// kHandRepeats gives 999 taps of 0.975 s, about 16 minutes.
void TutorialNode::animateHandSprite(int repeats) {
    handAnimationRepeats = repeats;
    if (repeats <= 0) return;
    // Ends whatever is left of an earlier tap, so that two chains never drive the same sprites.
    handSprite->stopAllActions();
    handPointerSprite->stopAllActions();
    // Worked out anew for each tap, so the hand follows the current step and the board's present
    // place.
    handSprite->setPosition(getHandStartingPosition());
    handPointerSprite->setPosition(getHandTouchStartingPosition());
    handSprite->setVisible(true);
    // The last tap left the hand faded out at scale 1.1 and the ripple faded out at scale 2, so
    // both are set back to their starting values here.
    handSprite->setOpacity(kHandStartOpacity);
    handSprite->setScale(kHandStartScale);
    handPointerSprite->setVisible(false);
    handPointerSprite->setOpacity(255);
    handPointerSprite->setScale(1.0f);

    // Each stage goes on only while the count is above 0, so setting it to 0 ends the loop.
    auto fadeOut = [this] {
        if (handAnimationRepeats <= 0) return;
        handSprite->runAction(
            engine::Sequence::create({engine::DelayTime::create(kRestTime),
                                      engine::EaseSineOut::create(engine::FadeTo::create(kHandFadeTime, 0)),
                                      engine::CallFunc::create([this] {
                                          // The count may have been set to 0 during the rest or
                                          // the fade; leaving here keeps it from going below 0.
                                          if (handAnimationRepeats <= 0) return;
                                          --handAnimationRepeats;
                                          animateHandSprite(handAnimationRepeats);
                                      })}));
    };
    // Takes its own copy of `fadeOut`, because it runs from an action long after this method has
    // returned.
    auto ripple = [this, fadeOut] {
        if (handAnimationRepeats <= 0) return;
        // The ripple stays hidden during the press and appears when the finger lands.
        handPointerSprite->setVisible(true);
        handSprite->runAction(engine::ScaleTo::create(kLiftTime, kHandLiftScale));
        // The spawn ends after 0.3 s, when spread and fade are both done, and only then does the
        // hand begin its rest.
        handPointerSprite->runAction(engine::Sequence::create(
            {engine::Spawn::create({engine::ScaleTo::create(kRippleTime, kRippleEndScale),
                                    engine::FadeTo::create(kRippleTime, 0)}),
             engine::CallFunc::create(fadeOut)}));
    };
    // The press brings the hand from scale 2 and opacity 50 to scale 1 and full opacity in 0.225
    // s, then starts the ripple.
    handSprite->runAction(
        engine::Sequence::create({engine::Spawn::create({engine::ScaleTo::create(kPressTime, 1.0f),
                                                         engine::FadeTo::create(kPressTime, 255)}),
                                  engine::CallFunc::create(ripple)}));
}

void TutorialNode::stopAnimatingHandSprite() {
    handSprite->stopAllActions();
    handPointerSprite->stopAllActions();
    handSprite->setVisible(false);
    handPointerSprite->setVisible(false);
    // Stopping the sprites' actions does not reach a start still waiting on the overlay; the zero
    // count does.
    handAnimationRepeats = 0;
}

}  // namespace numora
