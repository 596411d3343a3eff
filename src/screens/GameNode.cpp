/*
 * Builds the in-game HUD once and places it again from the visible size on each layout call.
 * Creation makes the children, runs layout, then adds the node to its parent, so layout can count
 * on the children existing. Layout settles the board first, because the tutorial frame, the edge
 * margin and through it the top bar are derived from the board's place. Fades go through the
 * button list, while the tutorial switches set the visibility of single children. A release on the
 * home button hands control to the game layer's pause.
 */
#include "screens/GameNode.h"

#include "board/GridNode.h"
#include "board/ScreenShape.h"
#include "engine/scene/actions/Actions.h"
#include "engine/audio/SoundEngine.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "screens/GameLayer.h"

namespace numora {

using engine::Vec2;

namespace {

constexpr const char* kFont = "Helvetica_Neue_Bold.fnt";
// Span of the tutorial frame: three columns by two rows of the board.
constexpr double kFrameSpanX = 163.2, kNarrowFrameSpanX = 172.992;
constexpr double kFrameSpanY = 108.8, kNarrowFrameSpanY = 115.328;
constexpr double kFrameBorder = 5.0;
// Nudges the frame down so it sits evenly around the rounded tiles.
constexpr double kFrameNudge = -6.5, kNarrowFrameNudge = -2.0;
// Also the lower bound of the space the board is centred in, so changing it moves the board too.
constexpr float kBottomStripTop = 50.0f;

}  // namespace

// The node adds itself to `parent` during init, so a caller must not add the result again.
GameNode* GameNode::createWithNodeGameLayer(engine::Node* parent, GameLayer* layer) {
    return engine::createWith<GameNode>(&GameNode::initWithNodeGameLayer, parent, layer);
}

bool GameNode::initWithNodeGameLayer(engine::Node* parent, GameLayer* layer) {
    if (!Layout::init()) return false;
    // Used without a null check when the home button is released, so creation needs a real layer
    // that outlives this node.
    gameLayer = layer;
    // Children follow this node's opacity, so one fade covers the whole HUD; the grid gets the
    // same setting to pass it on to its own children.
    setCascadeOpacityEnabled(true);
    // Touches that nothing on the HUD takes stop here.
    setTouchEnabled(true);

    // One white pixel (0.2 points) scaled to the tutorial area plus a border all round.
    tutorialFrame = engine::Sprite::create("whiteDot.png");
    addChild(tutorialFrame);

    gridNode = GridNode::createWithNodeGameLayer(this, layer);
    gridNode->setCascadeOpacityEnabled(true);

    titleSprite = engine::Sprite::create("numora.png");
    titleSprite->setAnchorPoint(Vec2(0.0f, 1.0f));
    addChild(titleSprite);

    bestSprite = engine::Sprite::create("best.png");
    bestSprite->setAnchorPoint(Vec2(1.0f, 1.0f));
    addChild(bestSprite);

    scoreSprite = engine::Sprite::create("score.png");
    scoreSprite->setAnchorPoint(Vec2(1.0f, 1.0f));
    addChild(scoreSprite);

    homeButton = engine::ui::Button::create("button_home.png");
    homeButton->addTouchEventListener(
        [this](engine::Ref* sender, engine::ui::TouchEventType type) { homeButtonPressed(sender, type); });
    homeButton->setZoomScale(-0.05f);
    // Off from creation, so a tap before the first activate cannot open the pause.
    homeButton->setTouchEnabled(false);
    addChild(homeButton);
    buttons.add(homeButton);

    scoreLabel = engine::Label::createWithBMFont(kFont, "0", engine::TextHAlignment::LEFT, 0, Vec2());
    scoreLabel->setColor(engine::Color3B(88, 88, 88));
    // Anchored at the centre so that a longer number grows evenly to both sides of its badge's
    // middle.
    scoreLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    addChild(scoreLabel);

    bestScoreLabel = engine::Label::createWithBMFont(kFont, "0", engine::TextHAlignment::LEFT, 0, Vec2());
    bestScoreLabel->setColor(engine::Color3B(233, 233, 233));
    bestScoreLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    addChild(bestScoreLabel);

    bottomSprite = engine::Sprite::create("bottom.png");
    bottomSprite->setAnchorPoint(Vec2(0.0f, 1.0f));
    // Fixed to the lower left corner, so layout has no need to move it on a resize.
    bottomSprite->setPosition(0.0f, kBottomStripTop);
    addChild(bottomSprite);

    layout(engine::Director::shared().getVisibleSize());
    parent->addChild(this);
    scheduleUpdate();
    return true;
}

void GameNode::layout(engine::Size visible) {
    const float w = visible.width, h = visible.height;
    const bool narrow = isNarrowScreen();
    const float k = narrow ? 1.06f : 1.0f;
    setContentSize(visible);
    // Comes before the half pitch and the background size are read, as both feed the positions
    // below.
    gridNode->layout();
    const double halfPitch = GridNode::halfPitch();

    const double spanX = narrow ? kNarrowFrameSpanX : kFrameSpanX;
    const double spanY = narrow ? kNarrowFrameSpanY : kFrameSpanY;
    // The picture is 0.2 points wide, so a scale of 5 gives one point: (5 + 5 + 163.2) * 5 = 866
    // spans 173.2 points, and a height of 118.8 points needs 594.
    tutorialFrame->setScale(static_cast<float>((kFrameBorder + kFrameBorder + spanX) * 5.0),
                            static_cast<float>((kFrameBorder + kFrameBorder + spanY) * 5.0));

    engine::Sprite* background = gridNode->getBackgroundSprite();
    const float side = background->getContentSize().width;
    // Centres the board on the screen. The x is final; the y is replaced at the end of this
    // method.
    gridNode->setPosition(w / 2.0f - side / 2.0f, h / 2.0f - side / 2.0f);

    // The frame's left edge 5 points left of cell (1, 0), from the board's provisional place.
    const Vec2 grid = gridNode->getPosition();
    const Vec2 cell = gridNode->getTileCoordinatesForTilePosition(Vec2(1.0f, 0.0f));
    // Back from scale to points: half the frame's size is added to the wanted left and lower edges
    // because the sprite is placed by its centre.
    const double frameW = tutorialFrame->getScaleX() / 5.0;
    const double frameH = tutorialFrame->getScaleY() / 5.0;
    const double nudge = narrow ? kNarrowFrameNudge : kFrameNudge;
    tutorialFrame->setPosition(
        static_cast<float>(static_cast<double>(grid.x + cell.x) - halfPitch - kFrameBorder + frameW * 0.5),
        static_cast<float>(static_cast<double>(grid.y + cell.y) - halfPitch - kFrameBorder + frameH * 0.5 +
                           nudge));

    // Edge margin: from the screen's left edge to the board's.
    const float e = background->getPositionX() - side * 0.5f + grid.x;

    // Title and badges hang from their upper corners, so scaling by k grows them downwards and
    // inwards and leaves the margin e intact.
    titleSprite->setPosition(e, h - e);
    titleSprite->setScale(k);
    bestSprite->setPosition(w - e, h - e);
    bestSprite->setScale(k);

    const float bestWidth = bestSprite->getContentSize().width;
    // The gap between the badges equals the edge margin. With w = 320, e = 10, k = 1 and a best
    // badge 60 wide, the score badge ends at 320 - 10 - 60 - 10 = 250.
    const float scoreRight = (w - e) - bestWidth * k - e;
    scoreSprite->setPosition(scoreRight, h - e);
    scoreSprite->setScale(k);

    // Centred between the title's right edge and the score badge's left edge.
    const float scoreWidth = scoreSprite->getContentSize().width;
    // With the same numbers, a title 100 wide ends at 110 and a score badge 60 wide starts at 190,
    // which centres the button at x = 150.
    const float left = e + titleSprite->getContentSize().width * k;
    const float right = scoreRight - scoreWidth * k;
    homeButton->setPosition(Vec2(left + (right - left) * 0.5f, h - e - 23.0f));
    homeButton->setScale(k);

    // Keeps the ratio of k: 0.4 * 1.06 = 0.424.
    const float labelScale = narrow ? 0.424f : 0.4f;
    scoreLabel->setScale(labelScale);
    scoreLabel->setPosition(scoreRight - scoreWidth * 0.5f * k, h - e - 34.0f);
    bestScoreLabel->setScale(labelScale);
    bestScoreLabel->setPosition((w - e) - bestWidth * 0.5f * k, h - e - 34.0f);

    // The board centred between the top of the bottom strip and the bottom of the badges.
    const float badgeHeight = scoreSprite->getContentSize().height;
    const float backgroundHeight = background->getContentSize().height;
    // With h = 568, e = 10 and a badge 50 high, the free space runs from 50 to 508 and its middle
    // is 279. Half the background's height comes off to get the grid's lower edge.
    gridNode->setPositionY(((h - e - badgeHeight) - kBottomStripTop) * 0.5f + kBottomStripTop -
                           backgroundHeight * 0.5f);
}

void GameNode::update(float /*dt*/) {}

float GameNode::activate() { return buttons.fadeIn(this, kFade); }

float GameNode::deactivate() { return buttons.fadeOut(this, kFade); }

// The board and the bottom strip stay in view.
void GameNode::hideTopBar() {
    scoreLabel->setVisible(false);
    bestScoreLabel->setVisible(false);
    titleSprite->setVisible(false);
    bestSprite->setVisible(false);
    scoreSprite->setVisible(false);
    homeButton->setVisible(false);
}

// Shows all six parts whatever their earlier state was.
void GameNode::showTopBar() {
    scoreLabel->setVisible(true);
    bestScoreLabel->setVisible(true);
    titleSprite->setVisible(true);
    bestSprite->setVisible(true);
    scoreSprite->setVisible(true);
    homeButton->setVisible(true);
}

void GameNode::enableLayoutForTutorial() {
    hideTopBar();
    tutorialFrame->setVisible(true);
}

// In this class only this call hides the frame; creation leaves its visibility untouched.
void GameNode::disableLayoutForTutorial() {
    showTopBar();
    tutorialFrame->setVisible(false);
}

void GameNode::homeButtonPressed(engine::Ref* /*sender*/, engine::ui::TouchEventType type) {
    // Other touch events arrive here too; acting on the release alone gives one pause per tap.
    if (type != engine::ui::TouchEventType::ENDED) return;
    engine::SoundEngine::shared().playEffect("fx_click.wav", false, 1.0f, 0.0f, 0.5f);
    gameLayer->showPause();
}

}  // namespace numora
