#pragma once

#include <cstdint>
#include <vector>

#include "board/TileNode.h"
#include "engine/base/Geometry.h"
#include "engine/base/RefVector.h"
#include "engine/scene/ClippingRectangleNode.h"

namespace engine {
class Sprite;
class Touch;
}  // namespace engine

namespace numora {

class BoardHost;

// The drawn 5 x 5 board: a background square and one TileNode per occupied cell, kept in step
// with the GridModel. It owns the single-touch rules (select a group, slide, release to merge),
// the animated cycle after a merge (gravity and refill one row per step), the end of a game and
// the board side of the tutorial (a 3 x 2 clipping window that opens when the tutorial ends).
//
// Board positions are (column, row), row 0 at the bottom; (-1, -1) is no cell.
class GridNode : public engine::ClippingRectangleNode {
  public:
    friend class engine::Factory;

    // Builds the grid and adds it to `parent`; the caller places it. `gameLayer` is not owned.
    static GridNode* createWithNodeGameLayer(engine::Node* parent, BoardHost* gameLayer);
    bool initWithNodeGameLayer(engine::Node* parent, BoardHost* gameLayer);
    // Sizes the board for the screen's shape now: its background, and every tile (its scale, and
    // its place and target at the new pitch: a tile on its way stays as far along it). At creation
    // and after a resize; the board's own place is its parent's to set.
    void layout();

    // [SECTION] Geometry and tiles
    // Centre of a cell in the grid's coordinates (also for cells just off the board).
    engine::Vec2 getTileCoordinatesForTilePosition(engine::Vec2 boardPosition) const;
    // A point in the parent's coordinates to the cell under it, or (-1, -1).
    engine::Vec2 getTilePositionForTouch(engine::Vec2 point) const;
    TileNode* createTileWithId(int32_t cellId);
    TileNode* getTileWithId(int32_t cellId) const;
    // Every tile to its model cell (target and number); missing tiles are created in place.
    void updateTiles();
    // Takes every tile off and clears the game state the grid holds.
    void resetGrid();
    // A new game, or the saved one when `restore` and there is one.
    void startGame(bool restore);

    // [SECTION] Touch
    void initTouchListener();
    void tileTouchDown(engine::Vec2 boardPosition);
    void tileTouchMoved(engine::Vec2 boardPosition, engine::Touch* touch);
    void tileTouchUp(engine::Vec2 boardPosition);
    // Every tile back to normal (their overlays fade out).
    void resetTilesState();

    // [SECTION] Merge cycle and end of game
    // One step of the cycle after a merge; schedules the next one itself.
    void startUpdatingTiles();
    void gameIsOver();

    // [SECTION] Tutorial
    void startTutorial();
    void disableTutorialAndStartGame();
    void disableClippingAnimated();
    void setTutorialStepNumber(int step) { tutorialStepNumber = step; }
    int getTutorialStepNumber() const { return tutorialStepNumber; }

    // Opens the clipping window a little every frame after the tutorial.
    void update(float dt) override;

    // [SECTION] Read-only views (the HUD lays itself out from the background)
    engine::Sprite* getBackgroundSprite() const { return backgroundSprite; }
    const engine::RefVector<TileNode>& getTiles() const { return tiles; }
    bool areTilesUpdating() const { return tilesAreUpdating; }
    bool isVictoryPending() const { return victoryPending; }
    bool isTutorialOn() const { return isTutorial; }
    bool isClippingOpening() const { return isClippingAnimated; }
    int32_t getTouchedTileId() const { return touchedTileId; }

    // Cell pitch and half pitch of this screen's shape (points).
    static double pitch();
    static double halfPitch();
    // Side of the background square (points).
    static float boardSide();

  protected:
    GridNode() = default;

  private:
    std::vector<int32_t> groupAt(engine::Vec2 boardPosition);
    void selectTiles(const std::vector<int32_t>& ids);
    // Drops the selection, with the release sound when something was selected.
    void dropSelection();
    void commitMerge(engine::Vec2 boardPosition, const std::vector<int32_t>& group);
    void boardSettled();
    void victoryReached();
    void advanceTutorial();

    // Child, owned by the tree.
    engine::Sprite* backgroundSprite = nullptr;
    BoardHost* gameLayer = nullptr;
    // Input lock while the cycle after a merge runs.
    bool tilesAreUpdating = false;
    engine::RefVector<TileNode> tiles;
    int32_t touchedTileId = 0;
    int tutorialStepNumber = 0;
    bool isTutorial = false;
    bool isClippingAnimated = false;
    // The tutorial's six cells, in the board's own points: the only part drawn at its start.
    engine::Rect tutorialArea() const;
    // The pitch the tiles and the clipping were last placed for.
    double laidOutPitch = 0.0;
    bool victoryPending = false;
};

}  // namespace numora
