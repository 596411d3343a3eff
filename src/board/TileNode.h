#pragma once

#include <cstdint>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/scene/Node.h"

namespace engine {
class Label;
class Sprite;
}  // namespace engine

namespace numora {

// One numbered tile of the board: the tinted tile, a tinted selection overlay and the number.
// Its position is the tile's centre. Every frame it glides a fixed step towards its target, so a
// fall or a merge is just a new target; a tile merged into another slides there at double speed
// and then takes itself off the board.
class TileNode : public engine::Node {
  public:
    friend class engine::Factory;

    static constexpr int kNormal = 1;
    static constexpr int kSelected = 2;

    // Builds the tile for a cell id and adds it to `parent`; the caller places it.
    static TileNode* createWithNodeId(engine::Node* parent, int32_t cellId);
    bool initWithNodeId(engine::Node* parent, int32_t cellId);
    // The scale and step of the screen's shape now; at creation and after a resize.
    void layout();

    static engine::Color3B getTileColorForNumber(int number);
    static engine::Color3B getTextColorForNumber(int number);

    void updateTileAndNumberColor();
    void setState(int state);
    int getState() const { return state; }
    // Hook for a change of state; the look follows from the per-frame step.
    void didChangeState(int previous);
    int32_t getTileId() const { return tileId; }
    int getNumber() const { return number; }
    // Takes the number from the model; an id the model no longer knows keeps the old number.
    void updateTileNumber();
    // Detaches the children and the tile itself, at once.
    void removeFromGame();

    void update(float dt) override;
    virtual engine::Vec2 getTargetPosition();
    virtual void setTargetPosition(engine::Vec2 position);

    engine::Sprite* getHighlightSprite() const { return highlightSprite; }
    engine::Sprite* getTileSprite() const { return tileSprite; }
    engine::Label* getNumberLabel() const { return numberLabel; }

    // Written by the grid when the tile is merged into another one.
    bool markedForRemoval = false;

  protected:
    TileNode() = default;

  private:
    engine::Vec2 targetPosition;
    // Children, owned by the tree.
    engine::Sprite* highlightSprite = nullptr;
    engine::Sprite* tileSprite = nullptr;
    engine::Label* numberLabel = nullptr;
    int state = kNormal;
    int number = 0;
    int32_t tileId = 0;
    bool narrow = false;
};

}  // namespace numora
