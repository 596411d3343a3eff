#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

class Action;
class DrawList;

// What a parent hands down while the tree is flattened for drawing.
struct VisitState {
    AffineTransform parentToWorld;
    uint8_t parentOpacity = 255;  // 255 unless the parent cascades its opacity
    Color3B parentColor;          // white unless the parent cascades its colour
};

// A scene-graph node. Points, y up. The parent retains its children; `create()` returns an
// autoreleased node. Children draw in local z-order; ties keep the order in which they were added,
// and children with a negative z draw below their parent's own content.
class Node : public Ref {
  public:
    friend class Factory;
    static Node* create();
    virtual bool init();
    ~Node() override;

    // [SECTION] Hierarchy
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    // `cleanup` stops the child's actions and per-frame hook (and those of its descendants).
    virtual void removeChild(Node* child, bool cleanup = true);
    void removeFromParent();
    void removeFromParentAndCleanup(bool cleanup);
    void removeAllChildren();
    Node* getParent() const { return parent_; }
    // The live list of children, in order of addition (not z-sorted): adding or removing a child
    // changes it at once, so a loop that may add or remove children must walk a copy.
    const std::vector<Node*>& getChildren() const { return children_; }
    // Children in drawing order (z-order, ties by addition).
    const std::vector<Node*>& getSortedChildren();
    // The drawing order of this node and its children, the one rule that drawing and touch
    // priority both follow: `child` for each child with a negative z, then `self` (this node's own
    // content), then `child` for the rest, in z-order with ties in order of addition. Visibility is
    // the caller's to check. The calls must not add or remove children of this node.
    template <typename ChildFn, typename SelfFn>
    void forEachInDrawingOrder(ChildFn&& child, SelfFn&& self);
    std::size_t getChildrenCount() const { return children_.size(); }
    Node* getChildByName(const std::string& name) const;
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZOrder_; }

    // [SECTION] Geometry
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }

    // Fraction of the content size that sits at the position and that scale and rotation turn about.
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchor_; }
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }

    virtual void setScale(float scale);
    void setScale(float sx, float sy);
    virtual void setScaleX(float sx);
    virtual void setScaleY(float sy);
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // The x scale; meaningful when both are equal.
    float getScale() const { return scaleX_; }
    // Degrees, clockwise.
    virtual void setRotation(float degrees);
    float getRotation() const { return rotation_; }

    virtual void setVisible(bool visible);
    bool isVisible() const { return visible_; }
    // Visible and every ancestor visible.
    bool isVisibleInTree() const;

    // [SECTION] Colour and opacity
    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return opacity_; }
    // The opacity after the cascade of every ancestor that cascades.
    uint8_t getDisplayedOpacity() const;
    void setCascadeOpacityEnabled(bool enabled) { cascadeOpacity_ = enabled; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }

    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return color_; }
    Color3B getDisplayedColor() const;
    void setCascadeColorEnabled(bool enabled) { cascadeColor_ = enabled; }
    bool isCascadeColorEnabled() const { return cascadeColor_; }

    // [SECTION] Transforms
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // The content rectangle in the parent's coordinates (axis-aligned bounds of the transformed box).
    Rect getBoundingBox() const;

    // [SECTION] Actions
    // Starts the action on this node and returns it; null when it is refused (an action that is
    // already running, here or elsewhere, or that ran before: one log line).
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    std::size_t getNumberOfRunningActions() const;

    // [SECTION] Per-frame hook
    // Runs update(dt) once per frame, after actions, in the order nodes were scheduled.
    void scheduleUpdate();
    void unscheduleUpdate();
    bool isUpdateScheduled() const;
    virtual void update(float dt);

    // Stops actions and the per-frame hook of this node and its descendants.
    virtual void cleanup();

    // [SECTION] Drawing
    // Flattens this node and its visible descendants into the list.
    virtual void visit(DrawList& list, const VisitState& state);
    // Appends this node's own content; `nodeToWorld` includes the anchor offset.
    virtual void draw(DrawList& list, const AffineTransform& nodeToWorld, uint8_t displayedOpacity,
                      const Color3B& displayedColor);

  protected:
    Node();
    // Lets subclasses react (e.g. re-layout) after the content size changed.
    virtual void onContentSizeChanged() {}

  private:
    void insertChild(Node* child, int localZOrder);
    void detachChild(Node* child, bool cleanup);

    Node* parent_ = nullptr;
    std::vector<Node*> children_;
    std::vector<Node*> sortedChildren_;
    bool sortDirty_ = false;
    std::string name_;
    int tag_ = -1;
    int localZOrder_ = 0;

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float rotation_ = 0.0f;
    bool visible_ = true;

    uint8_t opacity_ = 255;
    bool cascadeOpacity_ = false;
    Color3B color_;
    bool cascadeColor_ = false;
};

template <typename ChildFn, typename SelfFn>
void Node::forEachInDrawingOrder(ChildFn&& child, SelfFn&& self) {
    const std::vector<Node*>& sorted = getSortedChildren();
    std::size_t i = 0;
    for (; i < sorted.size() && sorted[i]->localZOrder_ < 0; ++i) child(sorted[i]);
    self();
    for (; i < sorted.size(); ++i) child(sorted[i]);
}

}  // namespace engine
