#include "board/GridNode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "board/BoardHost.h"
#include "board/ScreenShape.h"
#include "bridge/QuorelFWHelper.h"
#include "engine/scene/actions/Actions.h"
#include "engine/audio/SoundEngine.h"
#include "engine/base/Random.h"
#include "engine/scene/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "model/Board.h"
#include "model/GridModel.h"

namespace numora {

using engine::Vec2;

namespace {

// Points between the background's edge and the first cell. Kept at its single-precision value on
// both screen shapes, so the narrow board's cells end a point short of its background.
constexpr double kMargin = static_cast<double>(8.4f);
constexpr double kPitch = 54.4;
constexpr double kNarrowPitch = 57.664;

// Points per second that a falling tile covers at 60 frames a second (8 or 8.48 a frame): one
// pitch of fall takes D seconds, which times the landing sound and the next gravity step.
constexpr double kFallSpeed = 480.0;
constexpr double kNarrowFallSpeed = 508.8;

constexpr float kFirstStepDelay = 0.1f;
constexpr float kRefillStepDelay = 0.001f;
constexpr float kVictoryDelay = 0.5f;
constexpr float kGameOverDelay = 1.0f;

// Window growth per frame while the tutorial's clipping opens.
constexpr float kOpenWidth = 6.0f;
constexpr float kOpenHeight = 7.0f;

GridModel& model() { return *GridModel::getInstance(); }

void playOnce(const std::string& file, float gain) {
    engine::SoundEngine::shared().playEffect(file, false, 1.0f, 0.0f, gain);
}

std::string formatted(const char* format, int value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

bool contains(const std::vector<int32_t>& ids, int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

float fallTime() {
    return static_cast<float>(isNarrowScreen() ? kNarrowPitch / kNarrowFallSpeed : kPitch / kFallSpeed);
}

}  // namespace

// [SECTION] Creation and geometry

double GridNode::pitch() { return isNarrowScreen() ? kNarrowPitch : kPitch; }

double GridNode::halfPitch() { return pitch() / 2.0; }

float GridNode::boardSide() { return static_cast<float>(1444.0 / 5.0 * elementScale()); }

GridNode* GridNode::createWithNodeGameLayer(engine::Node* parent, BoardHost* host) {
    return engine::createWith<GridNode>(&GridNode::initWithNodeGameLayer, parent, host);
}

bool GridNode::initWithNodeGameLayer(engine::Node* parent, BoardHost* host) {
    if (!Node::init()) return false;
    gameLayer = host;

    const float side = boardSide();
    backgroundSprite = engine::Sprite::create("whiteDot.png", engine::Rect(0.0f, 0.0f, side, side));
    addChild(backgroundSprite, -2);
    layout();

    initTouchListener();
    setCascadeOpacityEnabled(true);
    parent->addChild(this, 0);
    setClippingEnabled(false);
    scheduleUpdate();
    return true;
}

void GridNode::layout() {
    const float side = boardSide();
    backgroundSprite->setTextureRect(engine::Rect(0.0f, 0.0f, side, side));
    const engine::Size size = backgroundSprite->getContentSize();
    backgroundSprite->setPosition(size.width * 0.5f, size.height * 0.5f);

    // Every tile on the board, those sliding into a merge (no longer listed) too.
    std::vector<TileNode*> onBoard;
    for (engine::Node* child : getChildren()) {
        if (auto* tile = dynamic_cast<TileNode*>(child)) onBoard.push_back(tile);
    }
    const double now = pitch();
    if (laidOutPitch > 0.0 && now != laidOutPitch) {
        const double ratio = now / laidOutPitch;
        const double oldOffset = kMargin + laidOutPitch / 2.0;
        for (TileNode* tile : onBoard) {
            // Targets are cells: the new target is that cell's exact place, and a tile on its way
            // keeps its distance from it, at the new scale.
            const Vec2 target = tile->getTargetPosition();
            const Vec2 cell(static_cast<float>(std::round((target.x - oldOffset) / laidOutPitch)),
                            static_cast<float>(std::round((target.y - oldOffset) / laidOutPitch)));
            const Vec2 newTarget = getTileCoordinatesForTilePosition(cell);
            const Vec2 away = tile->getPosition() - target;
            tile->setPosition(away == Vec2() ? newTarget
                                             : newTarget + Vec2(static_cast<float>(away.x * ratio),
                                                                static_cast<float>(away.y * ratio)));
            tile->setTargetPosition(newTarget);
        }
        // The tutorial's area is its cells; a clipping on its way open keeps its share of the board.
        const engine::Rect clip = getClippingRegion();
        if (isClippingEnabled() && !isClippingAnimated)
            setClippingRegion(tutorialArea());
        else
            setClippingRegion(engine::Rect(static_cast<float>(kMargin + (clip.origin.x - kMargin) * ratio),
                                           static_cast<float>(kMargin + (clip.origin.y - kMargin) * ratio),
                                           static_cast<float>(clip.size.width * ratio),
                                           static_cast<float>(clip.size.height * ratio)));
    }
    for (TileNode* tile : onBoard) tile->layout();
    laidOutPitch = now;
}

Vec2 GridNode::getTileCoordinatesForTilePosition(Vec2 p) const {
    const double offset = kMargin + halfPitch();
    return Vec2(static_cast<float>(offset + p.x * pitch()), static_cast<float>(offset + p.y * pitch()));
}

Vec2 GridNode::getTilePositionForTouch(Vec2 t) const {
    const float half = static_cast<float>(halfPitch());
    const Vec2 origin =
        getTileCoordinatesForTilePosition(Vec2(0.0f, 0.0f)) - Vec2(half, half) + getPosition();
    const int column = static_cast<int>(static_cast<double>(t.x - origin.x) / pitch());
    const int row = static_cast<int>(static_cast<double>(t.y - origin.y) / pitch());
    // Truncation towards zero would fold up to a pitch left of or below the board into cell 0.
    if (column >= 0 && column <= 4 && row >= 0 && row <= 4 && t.x >= origin.x && t.y >= origin.y)
        return Vec2(static_cast<float>(column), static_cast<float>(row));
    return Vec2(-1.0f, -1.0f);
}

TileNode* GridNode::createTileWithId(int32_t cellId) {
    TileNode* tile = TileNode::createWithNodeId(this, cellId);
    const Vec2 at = getTileCoordinatesForTilePosition(model().getPositionForCellId(cellId));
    tile->setPosition(at);
    tile->setTargetPosition(at);
    tiles.pushBack(tile);
    return tile;
}

TileNode* GridNode::getTileWithId(int32_t cellId) const {
    for (TileNode* tile : tiles) {
        if (tile->getTileId() == cellId) return tile;
    }
    return nullptr;
}

void GridNode::updateTiles() {
    for (int x = 0; x < GridModel::kColumns; ++x) {
        for (int y = 0; y < GridModel::kRows; ++y) {
            const Vec2 cell(static_cast<float>(x), static_cast<float>(y));
            const int32_t id = model().getCellIdForPosition(cell);
            if (id == 0) continue;
            TileNode* tile = getTileWithId(id);
            if (!tile) tile = createTileWithId(id);
            tile->setTargetPosition(getTileCoordinatesForTilePosition(cell));
            tile->updateTileNumber();
        }
    }
}

void GridNode::resetGrid() {
    tiles.forEach([](TileNode* tile) { tile->removeFromGame(); });
    tiles.clear();
    victoryPending = false;
    gameLayer->updateBestScore();
    gameLayer->updateScore();
    gameLayer->disableLayoutForTutorial();
    tutorialStepNumber = 0;
    isTutorial = false;
    setClippingEnabled(false);
}

void GridNode::startGame(bool restore) {
    if (!restore || !model().restoreGameFromSaveDataIfPresent()) model().createNewGame();
    resetGrid();
    updateTiles();
    if (!model().isAnyMoveAvailable()) gameIsOver();
    gameLayer->loadInterstitialIfNeeded();
}

void GridNode::update(float /*dt*/) {
    if (!isClippingAnimated) return;
    if (!isClippingEnabled()) {
        isClippingAnimated = false;
        return;
    }
    const engine::Rect r = getClippingRegion();
    const engine::Size visible = engine::Director::shared().getVisibleSize();
    if (r.size.width > visible.width && r.size.height > visible.height) {
        // Wider and taller than the screen: nothing left to clip. The flag clears next frame.
        setClippingEnabled(false);
        return;
    }
    // Grows about its centre while its bottom edge is at or above the board's bottom line.
    const float y = r.origin.y < 0.0f ? 0.0f : static_cast<float>(r.origin.y - kOpenHeight / 2.0);
    setClippingRegion(engine::Rect(static_cast<float>(r.origin.x - kOpenWidth / 2.0), y,
                                   r.size.width + kOpenWidth, r.size.height + kOpenHeight));
}

// [SECTION] Touch

void GridNode::initTouchListener() {
    auto* listener = engine::TouchListener::create();
    listener->setSwallowTouches(true);
    // Every touch is claimed, on the board or not, so nothing beneath the board reacts to it.
    listener->onTouchBegan = [this](engine::Touch* touch) {
        if (tilesAreUpdating) return true;
        touchedTileId = 0;
        const Vec2 p = getTilePositionForTouch(touch->getLocation());
        if (p.x != -1.0f) tileTouchDown(p);
        return true;
    };
    listener->onTouchMoved = [this](engine::Touch* touch) {
        if (tilesAreUpdating) return;
        tileTouchMoved(getTilePositionForTouch(touch->getLocation()), touch);
    };
    listener->onTouchEnded = [this](engine::Touch* touch) {
        if (tilesAreUpdating) return;
        const Vec2 p = getTilePositionForTouch(touch->getLocation());
        if (p.x == -1.0f)
            resetTilesState();
        else
            tileTouchUp(p);
    };
    listener->onTouchCancelled = [this](engine::Touch*) {
        if (!tilesAreUpdating) resetTilesState();
    };
    engine::EventDispatcher::shared().addEventListenerWithSceneGraphPriority(listener, this);
}

std::vector<int32_t> GridNode::groupAt(Vec2 p) {
    return model().getConnectedCellsForStartingPosition(p, isTutorial, true);
}

void GridNode::selectTiles(const std::vector<int32_t>& ids) {
    for (TileNode* tile : tiles) {
        if (contains(ids, tile->getTileId())) tile->setState(TileNode::kSelected);
    }
}

void GridNode::dropSelection() {
    const bool hadSelection = std::any_of(
        tiles.begin(), tiles.end(), [](TileNode* tile) { return tile->getState() == TileNode::kSelected; });
    resetTilesState();
    if (hadSelection) playOnce("fx_release.wav", 0.2f);
}

void GridNode::tileTouchDown(Vec2 p) {
    touchedTileId = model().getCellIdForPosition(p);
    const std::vector<int32_t> group = groupAt(p);
    // A lone tile is never selected.
    if (group.size() > 1 && (!isTutorial || Board::isInTutorialArea(p))) selectTiles(group);
}

void GridNode::tileTouchMoved(Vec2 p, engine::Touch* /*touch*/) {
    const bool onBoard = p.x >= 0.0f && p.x < 5.0f && p.y >= 0.0f && p.y < 5.0f;
    if (!onBoard || (isTutorial && !Board::isInTutorialArea(p))) {
        dropSelection();
        return;
    }
    // The group is searched again from the start cell, so sliding back onto it selects it again.
    const std::vector<int32_t> group = groupAt(model().getPositionForCellId(touchedTileId));
    const int32_t under = model().getCellIdForPosition(p);
    if (!contains(group, under))
        dropSelection();
    else if (group.size() > 1)
        selectTiles(group);
}

void GridNode::tileTouchUp(Vec2 p) {
    // The group under the finger now; the touch must have begun on this same group.
    const std::vector<int32_t> group = groupAt(p);
    const bool accepted =
        group.size() >= 2 && contains(group, touchedTileId) && (!isTutorial || Board::isInTutorialArea(p));
    if (accepted)
        commitMerge(p, group);
    else
        resetTilesState();
}

void GridNode::resetTilesState() {
    for (TileNode* tile : tiles) tile->setState(TileNode::kNormal);
}

// [SECTION] Merge cycle

void GridNode::commitMerge(Vec2 p, const std::vector<int32_t>& group) {
    // No touch counts until the board has settled (or, with a victory due, until it shows).
    tilesAreUpdating = true;
    const int32_t target = model().getCellIdForPosition(p);
    const int32_t mergedNumber = model().getNumberForCellId(target);
    const Vec2 centre = getTileCoordinatesForTilePosition(p);

    for (int32_t id : group) {
        TileNode* tile = getTileWithId(id);
        const int32_t n = model().getNumberForCellId(id);
        model().addScoreToCurrentScore(n * n);
        if (!tile) continue;
        if (id != target) {
            // Slides under the others into the target and removes itself there; the grid
            // keeps it as a child until then.
            tile->setTargetPosition(centre);
            tile->markedForRemoval = true;
            tile->setLocalZOrder(-1);
            tiles.eraseObject(tile);
        }
        tile->setState(TileNode::kNormal);
    }

    if (model().getCurrentScore() > model().getBestScore()) model().setBestScore(model().getCurrentScore());
    gameLayer->updateScore();

    const int k = std::min(mergedNumber, 11);
    playOnce(formatted("fx_number%d.wav", k), k > 9 ? 0.3f : 1.0f);

    // Only the merge that first lifts the board to 11 wins; refills never do.
    const int32_t highestBefore = model().getHigherCellNumber();
    model().cellSelected(p, isTutorial);
    const int32_t highestAfter = model().getHigherCellNumber();
    if (highestAfter == 11 && highestBefore <= 10) victoryPending = true;

    runAction(engine::Sequence::create({engine::DelayTime::create(kFirstStepDelay),
                                        engine::CallFunc::create([this] { startUpdatingTiles(); })}));
}

void GridNode::startUpdatingTiles() {
    float next = kRefillStepDelay;
    updateTiles();
    const bool refilled = model().generateNewRowIfNeeded();
    bool moved = false;
    if (!refilled) {
        const std::vector<int> lowest = model().getLowestZeroesYIndexes();
        moved = model().updateCellsForGravity(true);
        if (moved) {
            bool landed = false;
            for (int x = 0; x < GridModel::kColumns && !landed; ++x) {
                const int y = lowest[static_cast<size_t>(x)];
                landed = y >= 0 &&
                         model().getCellIdForPosition(Vec2(static_cast<float>(x), static_cast<float>(y))) > 0;
            }
            // A tile has come to rest in its column's lowest hole: one knock when it gets there.
            if (landed) {
                runAction(engine::Sequence::create(
                    {engine::DelayTime::create(fallTime()), engine::CallFunc::create([] {
                         const int n = static_cast<int>(engine::Random::shared().arc4random() & 3u) + 1;
                         playOnce(formatted("fx_wood%d.wav", n), 0.3f);
                     })}));
            }
        }
        // The next step comes a little before the tiles arrive, so they glide on without a stop.
        next = static_cast<float>(static_cast<double>(fallTime()) - 0.02);
        updateTiles();
    }

    if (moved || refilled) {
        tilesAreUpdating = true;
        runAction(engine::Sequence::create(
            {engine::DelayTime::create(next), engine::CallFunc::create([this] { startUpdatingTiles(); })}));
        return;
    }
    boardSettled();
}

void GridNode::boardSettled() {
    if (!victoryPending) tilesAreUpdating = false;
    resetTilesState();
    // Tutorial boards are never saved.
    if (!isTutorial) model().save();
    if (victoryPending) {
        gameLayer->getHostNode()->runAction(
            engine::Sequence::create({engine::DelayTime::create(kVictoryDelay),
                                      engine::CallFunc::create([this] { victoryReached(); })}));
    } else if (!model().isAnyMoveAvailable()) {
        gameIsOver();
    }
    if (isTutorial) advanceTutorial();
}

void GridNode::victoryReached() {
    playOnce("fx_victory.wav", 0.2f);
    victoryPending = false;
    tilesAreUpdating = false;
    gameLayer->takeScreenshot();
    gameLayer->showVictory();
}

void GridNode::gameIsOver() {
    // A finished game is not resumed at the next start.
    model().clearSave();
    gameLayer->sendBestScoreToGameNetwork();
    gameLayer->displayInterstitialIfNeeded();
    BoardHost* host = gameLayer;
    host->getHostNode()->runAction(
        engine::Sequence::create({engine::DelayTime::create(kGameOverDelay), engine::CallFunc::create([host] {
                                      host->takeScreenshot();
                                      host->showGameOver();
                                  })}));
    gameLayer->getFWHelper().trackEvent("Game", formatted("Game Over: %d", model().getHigherCellNumber()));
}

// [SECTION] Tutorial

void GridNode::startTutorial() {
    model().createTutorial();
    resetGrid();
    setTutorialStepNumber(1);
    isTutorial = true;
    setClippingRegion(tutorialArea());
    setClippingEnabled(true);
    updateTiles();
    gameLayer->enableLayoutForTutorial();
}

engine::Rect GridNode::tutorialArea() const {
    // Only the six cells of the tutorial area are drawn.
    const float half = static_cast<float>(halfPitch());
    const Vec2 from = getTileCoordinatesForTilePosition(Vec2(1.0f, 0.0f)) - Vec2(half, half);
    const Vec2 to = getTileCoordinatesForTilePosition(Vec2(3.0f, 1.0f)) + Vec2(half, half);
    return engine::Rect(from, engine::Size(to.x - from.x, to.y - from.y));
}

void GridNode::advanceTutorial() {
    const int32_t n = model().getNumberForCellId(model().getCellIdForPosition(Vec2(2.0f, 0.0f)));
    const int current = getTutorialStepNumber();
    // The merges the hand shows lift the bottom-middle cell to 2, then 3; a merge that leaves it
    // lower shows that step again.
    int next = current + 1;
    if (n <= 3 && current <= 2) next = n;
    setTutorialStepNumber(next);
    gameLayer->goToTutorialStep(next);
    if (next > 3) disableTutorialAndStartGame();
}

void GridNode::disableTutorialAndStartGame() {
    disableClippingAnimated();
    gameLayer->disableLayoutForTutorial();
    isTutorial = false;
    gameLayer->getFWHelper().displayBanner(true);
}

void GridNode::disableClippingAnimated() {
    if (isClippingEnabled()) isClippingAnimated = true;
}

}  // namespace numora
