/*
 * Builds the title menu and turns button releases into requests to the parent game layer or the
 * native side. The handlers share one path: check that the release counts, look up the layer, and
 * stop if there is none. New game and how to play then fade the menu out and start the next screen
 * after the fade's length; the other three leave the menu up. The stored sound setting is read at
 * creation and again on each tap that flips it.
 */
#include "screens/MenuNode.h"

#include "bridge/QuorelFWHelper.h"
#include "engine/scene/actions/Actions.h"
#include "engine/audio/SoundEngine.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Button.h"
#include "screens/GameLayer.h"
#include "screens/GameLinks.h"
#include "screens/ScreenParts.h"

namespace numora {

using engine::SettingsStore;
using engine::Vec2;
using engine::ui::Button;
using engine::ui::TouchEventType;
using screenparts::playEffect;

namespace {

// Uses the same zoom scale as the HUD's home button. The caller still sets the anchor and listener
// and adds the button to the menu.
Button* makeButton(const char* image) {
    Button* button = Button::create(image);
    button->setZoomScale(-0.05f);
    return button;
}

}  // namespace

// The node adds itself to `parent`, which should be the game layer: under a parent of another type
// the menu shows but its buttons do nothing.
MenuNode* MenuNode::createWithNode(engine::Node* parent) {
    return engine::createWith<MenuNode>(&MenuNode::initWithNode, parent);
}

bool MenuNode::initWithNode(engine::Node* parent) {
    if (!Layout::init()) return false;
    setCascadeOpacityEnabled(true);
    // While shown, the menu takes every touch: nothing beneath it reacts.
    setTouchEnabled(true);

    // Needs no member: it keeps a fixed place at the lower left, so layout does not move it.
    engine::Sprite* bottom = engine::Sprite::create("bottom.png");
    bottom->setAnchorPoint(Vec2(0.0f, 1.0f));
    bottom->setPosition(0.0f, 30.0f);
    addChild(bottom);

    startButton = makeButton("button_new_game.png");
    // The anchors decide which edge layout's coordinates mean: this button is placed by its lower
    // edge, the title and the how-to-play button by their upper edges.
    startButton->setAnchorPoint(Vec2(0.5f, 0.0f));
    startButton->addTouchEventListener([this](engine::Ref* s, TouchEventType t) { startButtonTouch(s, t); });
    addChild(startButton);

    titleSprite = engine::Sprite::create("title.png");
    titleSprite->setAnchorPoint(Vec2(0.5f, 1.0f));
    addChild(titleSprite);

    helpButton = makeButton("button_how_to_play.png");
    helpButton->setAnchorPoint(Vec2(0.5f, 1.0f));
    helpButton->addTouchEventListener([this](engine::Ref* s, TouchEventType t) { helpButtonTouch(s, t); });
    addChild(helpButton);

    soundButton = makeButton("button_sound_on.png");
    soundButton->setAnchorPoint(Vec2(0.0f, 0.0f));
    soundButton->addTouchEventListener([this](engine::Ref* s, TouchEventType t) { soundButtonTouch(s, t); });
    // The stored sound choice takes effect here, at every start.
    if (SettingsStore::shared().getBoolForKey(kAudioDisabledKey, false)) {
        soundButton->loadTextures("button_sound_off.png", "button_sound_off.png", "");
        engine::SoundEngine::shared().setEffectsVolume(0.0f);
    } else {
        // Also the path of a first start, when nothing is stored and the default false applies.
        // Both branches set the volume, so it does not depend on what the sound engine had before.
        engine::SoundEngine::shared().setEffectsVolume(1.0f);
    }
    addChild(soundButton);

    leaderboardButton = makeButton("button_leaderboard.png");
    leaderboardButton->setAnchorPoint(Vec2(0.5f, 0.0f));
    leaderboardButton->addTouchEventListener(
        [this](engine::Ref* s, TouchEventType t) { leaderboardButtonTouch(s, t); });
    addChild(leaderboardButton);

    rateButton = makeButton("button_rate.png");
    rateButton->setAnchorPoint(Vec2(1.0f, 0.0f));
    rateButton->addTouchEventListener([this](engine::Ref* s, TouchEventType t) { rateButtonTouch(s, t); });
    addChild(rateButton);

    // Switched in this order around the fades.
    for (Button* button : {startButton, helpButton, soundButton, leaderboardButton, rateButton})
        buttons.add(button);

    // Needs the buttons and the title in place, since it measures some and positions them all.
    layout(engine::Director::shared().getVisibleSize());
    parent->addChild(this);
    return true;
}

void MenuNode::layout(engine::Size visible) {
    const float w = visible.width, h = visible.height;
    setContentSize(visible);
    startButton->setPosition(Vec2(w * 0.5f, h * 0.5f));

    // The title's top edge halfway between the new-game button's top and the screen's, lifted
    // by the button's height.
    const float sy = startButton->getPositionY();
    const float sh = startButton->getContentSize().height;
    // With h = 480 and a button 60 high, sy is 240 and the button's top 300. Halfway to the
    // screen's top is 390, and the lift of 60 puts the title's top at 450.
    const float titleTop = (h - sy + sh) / 2.0f + sy + sh;
    titleSprite->setPosition(w * 0.5f, titleTop);

    // Leaves a gap of 20 points below the new-game button, whose lower edge lies on the centre
    // line.
    helpButton->setPosition(Vec2(w * 0.5f, h * 0.5f - 20.0f));

    // The bottom row spans the how-to-play button's width.
    const float rowY = 0.12f * h;
    const float helpWidth = helpButton->getContentSize().width;
    // The sound button is anchored at its left and the rate button at its right, so the row's
    // outer edges line up with the how-to-play button. With w = 320 and a help width of 200, the
    // row runs from 60 to 260.
    soundButton->setPosition(Vec2(w * 0.5f - helpWidth * 0.5f, rowY));
    leaderboardButton->setPosition(Vec2(w * 0.5f, rowY));
    rateButton->setPosition(Vec2(w * 0.5f + helpWidth * 0.5f, rowY));
}

// [SECTION] Fades

float MenuNode::activate() { return buttons.fadeIn(this, kFade); }

// A second quick tap starts nothing: every button is off from the first.
float MenuNode::deactivate() { return buttons.fadeOut(this, kFade); }

// [SECTION] Buttons

bool MenuNode::acceptsRelease(TouchEventType type) const {
    // Turns away events that reach a hidden or wholly transparent menu. A half-faded menu passes
    // this test, so during a fade it is the switched-off buttons that stop taps.
    return getOpacity() != 0 && isVisible() && type == TouchEventType::ENDED;
}

// Asked for at each tap, not kept. It is null when the menu has no parent or one of another type,
// and the handlers then return before they have any effect.
GameLayer* MenuNode::gameLayer() const { return dynamic_cast<GameLayer*>(getParent()); }

void MenuNode::startButtonTouch(engine::Ref* /*sender*/, TouchEventType type) {
    if (!acceptsRelease(type)) return;
    GameLayer* layer = gameLayer();
    if (!layer) return;
    // Starts the fade before anything else, so the buttons are already off while the sounds play;
    // d is the wait before the next screen.
    const float d = deactivate();
    playEffect("fx_click.wav", 0.5f);
    playEffect("fx_whoosh.wav", 0.3f);
    // First-time players get the tutorial; everyone else a fresh game.
    layer->runAction(engine::Sequence::create(
        {engine::DelayTime::create(d), engine::CallFunc::create([layer] {
             // Read when the wait is over, not at the tap. The sequence runs on the layer and
             // captures only the layer, so it needs nothing from the menu by then. The flag is
             // only read here, not set.
             if (!SettingsStore::shared().getBoolForKey(GameLayer::kTutorialShownKey, false))
                 layer->showTutorial();
             else
                 layer->startGame(false);
         })}));
}

// Shows the tutorial whether or not it was seen before: the stored flag that steers the new-game
// button is not consulted.
void MenuNode::helpButtonTouch(engine::Ref* /*sender*/, TouchEventType type) {
    if (!acceptsRelease(type)) return;
    GameLayer* layer = gameLayer();
    if (!layer) return;
    playEffect("fx_click.wav", 0.5f);
    layer->getFWHelper().trackEvent("Button", "Tutorial");
    const float d = deactivate();
    playEffect("fx_whoosh.wav", 0.3f);
    layer->runAction(engine::Sequence::create(
        {engine::DelayTime::create(d), engine::CallFunc::create([layer] { layer->showTutorial(); })}));
}

// The menu neither fades nor switches its buttons off, so it is still there when the player comes
// back, and each accepted tap sends its own event and request.
void MenuNode::rateButtonTouch(engine::Ref* /*sender*/, TouchEventType type) {
    if (!acceptsRelease(type)) return;
    GameLayer* layer = gameLayer();
    if (!layer) return;
    playEffect("fx_click.wav", 0.5f);
    layer->getFWHelper().trackEvent("Button", "Rate");
    layer->getFWHelper().openUrl(GameLinks::storePage());
}

// Leaves the menu up, as the rate button does; the tap is logged before the leaderboard is asked
// for.
void MenuNode::leaderboardButtonTouch(engine::Ref* /*sender*/, TouchEventType type) {
    if (!acceptsRelease(type)) return;
    GameLayer* layer = gameLayer();
    if (!layer) return;
    playEffect("fx_click.wav", 0.5f);
    layer->getFWHelper().trackEvent("Button", "Leaderboard");
    layer->getFWHelper().openLeaderboard(1);
}

void MenuNode::soundButtonTouch(engine::Ref* /*sender*/, TouchEventType type) {
    if (!acceptsRelease(type)) return;
    GameLayer* layer = gameLayer();
    if (!layer) return;
    // The click starts before the volume changes.
    playEffect("fx_click.wav", 0.5f);
    SettingsStore& store = SettingsStore::shared();
    auto& sound = engine::SoundEngine::shared();
    // True means muted. A stored true leads to volume 1 and false being stored; false, or no entry
    // yet, leads to volume 0 and true. Volume, picture and setting have to change together, or the
    // button would show a state that does not match the sound.
    if (store.getBoolForKey(kAudioDisabledKey, false)) {
        sound.setEffectsVolume(1.0f);
        soundButton->loadTextureNormal("button_sound_on.png");
        layer->getFWHelper().trackEvent("Button", "Audio On");
        store.setBoolForKey(kAudioDisabledKey, false);
    } else {
        sound.setEffectsVolume(0.0f);
        soundButton->loadTextureNormal("button_sound_off.png");
        layer->getFWHelper().trackEvent("Button", "Audio Off");
        store.setBoolForKey(kAudioDisabledKey, true);
    }
    // Writes the choice out now instead of leaving it to a later flush, because the next start
    // takes its volume and picture from it.
    store.flush();
}

}  // namespace numora
