/*
 * Builds a numbered tile out of a tinted square, a selection overlay and a label, then animates it
 * from a per-frame update. Callers change only the state, the target or the removal mark; update()
 * turns these into overlay opacity and movement, and finally into the tile's removal. The number
 * comes from the shared GridModel by cell id, and the tints follow from it.
 */
#include "board/TileNode.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "board/ScreenShape.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "model/GridModel.h"

namespace numora {

using engine::Color3B;
using engine::Vec2;

namespace {

constexpr const char* kFont = "Helvetica_Neue_Bold.fnt";

// Indexed by number minus one, as is the text table below, so the two must stay the same length.
constexpr Color3B kTileColors[11] = {{193, 246, 255}, {255, 215, 207}, {200, 252, 189}, {239, 187, 254},
                                     {255, 250, 193}, {151, 255, 223}, {255, 196, 147}, {215, 255, 110},
                                     {255, 163, 197}, {255, 253, 105}, {30, 137, 254}};
constexpr Color3B kTextColors[11] = {{0, 122, 142},  {255, 138, 116}, {51, 195, 35},  {186, 95, 209},
                                     {213, 197, 19}, {40, 191, 144},  {231, 132, 50}, {140, 183, 29},
                                     {215, 52, 113}, {182, 71, 28},   {255, 255, 255}};

// Points per frame: merged tiles travel twice as fast as falling ones.
constexpr float kStep = 8.0f;
// The normal step times 1.06 (8 * 1.06 = 8.48), so a tile crosses the enlarged cells in the same
// number of frames.
constexpr float kNarrowStep = 8.48f;
constexpr float kRemovalStep = 16.0f;
constexpr float kNarrowRemovalStep = 16.96f;

std::string numberText(int n) {
    // Room for the longest 32-bit value: "-2147483648" takes 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    return text;
}

}  // namespace

TileNode* TileNode::createWithNodeId(engine::Node* parent, int32_t cellId) {
    return engine::createWith<TileNode>(&TileNode::initWithNodeId, parent, cellId);
}

bool TileNode::initWithNodeId(engine::Node* parent, int32_t cellId) {
    if (!Node::init()) return false;
    tileId = cellId;
    number = GridModel::getInstance()->getNumberForCellId(cellId);

    numberLabel =
        engine::Label::createWithBMFont(kFont, numberText(number), engine::TextHAlignment::LEFT, 0, Vec2());
    numberLabel->setScale(0.5f);
    highlightSprite = engine::Sprite::create("tile.png");
    highlightSprite->setOpacity(0);
    tileSprite = engine::Sprite::create("tile_rounded.png");

    addChild(tileSprite, 0);
    addChild(highlightSprite, 0);
    addChild(numberLabel, 0);
    // Needs the number and all three children in place, since it skips any child that is still
    // null.
    updateTileAndNumberColor();
    setCascadeOpacityEnabled(true);
    layout();

    parent->addChild(this, 0);
    // From here the tile glides towards its target, so the caller has to set the target as well as
    // the position.
    scheduleUpdate();
    return true;
}

void TileNode::layout() {
    // Cached for update(), which picks its step from it; a new screen shape has no effect until
    // this runs again.
    narrow = isNarrowScreen();
    setScale(narrow ? 1.06f : 1.0f);
}

Color3B TileNode::getTileColorForNumber(int n) {
    if (n >= 1 && n <= 11) return kTileColors[n - 1];
    // Past 11 the tiles turn grey, lighter with every number (wrapping past 255 like a byte).
    float grey = static_cast<float>(n - 12 + 1) * 50.0f;
    // Goes through unsigned because converting a float above 255 straight to a byte is undefined.
    // 12 gives 50, 16 gives 250, and 17 gives 300, which wraps to 44; numbers below 1 end up
    // black.
    auto g = static_cast<uint8_t>(grey < 0.0f ? 0u : static_cast<unsigned>(grey));
    return {g, g, g};
}

Color3B TileNode::getTextColorForNumber(int n) {
    if (n >= 1 && n <= 11) return kTextColors[n - 1];
    return Color3B(255, 255, 255);
}

void TileNode::updateTileAndNumberColor() {
    Color3B tile = getTileColorForNumber(number);
    if (tileSprite) tileSprite->setColor(tile);
    if (highlightSprite) highlightSprite->setColor(tile);
    if (numberLabel) numberLabel->setColor(getTextColorForNumber(number));
}

void TileNode::setState(int s) {
    if (s == state) return;
    int previous = state;
    state = s;
    didChangeState(previous);
}

void TileNode::didChangeState(int /*previous*/) {}

void TileNode::updateTileNumber() {
    int n = GridModel::getInstance()->getNumberForCellId(tileId);
    // The model's 0 means no number for this id; an unchanged number skips rebuilding the label.
    if (n == 0 || n == number) return;
    number = n;
    if (numberLabel) numberLabel->setString(numberText(n));
    updateTileAndNumberColor();
}

Vec2 TileNode::getTargetPosition() { return targetPosition; }

void TileNode::setTargetPosition(Vec2 position) { targetPosition = position; }

void TileNode::update(float /*dt*/) {
    // Selection overlay: quick fade in, slower fade out, both easing off near the end.
    if (highlightSprite) {
        // Held as an int so that it can overshoot before the clamp: the last fade-in step is 240 +
        // 20 = 260, which would wrap to 4 in a byte. From 0 to 255 takes 8 frames, back to 0 takes
        // 15.
        int o = highlightSprite->getOpacity();
        if (state == kNormal)
            o -= o > 200 ? 30 : 15;
        else if (state == kSelected)
            o += o <= 199 ? 40 : 20;
        highlightSprite->setOpacity(static_cast<uint8_t>(std::clamp(o, 0, 255)));
    }

    const Vec2 position = getPosition();
    // The exact comparison works because the last step below lands on the target itself instead of
    // adding a fraction.
    if (position != targetPosition) {
        float step =
            markedForRemoval ? (narrow ? kNarrowRemovalStep : kRemovalStep) : (narrow ? kNarrowStep : kStep);
        Vec2 d = targetPosition - position;
        float length = d.length();
        if (length > step)
            setPosition(position + (d / length) * step);
        else
            setPosition(targetPosition);
    } else if (markedForRemoval) {
        // Arrived on the previous frame: gone now. Nothing may touch the tile after this.
        removeFromGame();
    }
}

void TileNode::removeFromGame() {
    // The pool keeps the tile alive to the end of the frame, whoever drops the last reference here.
    retain();
    // Balances the retain above, leaving the reference count as it was once the pool drains.
    engine::autorelease(this);
    // Takes the member pointer by reference, so that clearing it here makes the null checks
    // elsewhere skip the child.
    auto detach = [](auto*& child) {
        if (child && child->getParent()) child->removeFromParent();
        child = nullptr;
    };
    detach(highlightSprite);
    detach(tileSprite);
    detach(numberLabel);
    if (getParent()) removeFromParent();
}

}  // namespace numora
