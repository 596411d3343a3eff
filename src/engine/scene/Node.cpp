/*
 * Keeps a tree of reference-counted nodes and flattens it into a draw list. Children are held in
 * order of addition; a change to the list or to a z-order only marks a second, sorted list stale,
 * and it is rebuilt when next asked for. Drawing goes down the tree, with visit() handing each
 * child the accumulated transform, opacity and colour, while the getters for a single node climb
 * the parent pointers instead. Actions, updates and listeners are registered with shared managers
 * by node pointer, so cleanup() and the destructor must undo that.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/scene/actions/ActionManager.h"
#include "engine/base/NotificationCenter.h"
#include "engine/scene/input/EventDispatcher.h"
#include "engine/render/DrawList.h"
#include "engine/scene/Scheduler.h"

namespace engine {

Node* Node::create() { return engine::create<Node>(); }

Node::Node() = default;

bool Node::init() { return true; }

Node::~Node() {
    // Children may outlive us (someone else may hold them); they must not point back.
    for (Node* child : children_) {
        child->parent_ = nullptr;
        child->release();
    }
    // A node removed with cleanup off still has its actions and update hook registered, so they
    // are dropped here as well.
    ActionManager::shared().removeAllActionsFromTarget(this);
    Scheduler::shared().unscheduleUpdate(this);
    EventDispatcher::shared().removeListenersForNode(this);
    // A node observing notifications under its own address must not be called once it is gone.
    NotificationCenter::shared().removeAllObservers(this);
}

// [SECTION] Hierarchy

void Node::addChild(Node* child) { addChild(child, child ? child->localZOrder_ : 0); }

void Node::addChild(Node* child, int localZOrder) { insertChild(child, localZOrder); }

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    insertChild(child, localZOrder);
    if (child) child->setName(name);
}

void Node::insertChild(Node* child, int localZOrder) {
    // A child that already has a parent is ignored, so a node sits in at most one children_ list;
    // moving it means removing it from the old parent first.
    if (!child || child == this || child->parent_) return;
    // The parent's own reference, given back in detachChild(), removeAllChildren() or the
    // destructor.
    child->retain();
    child->parent_ = this;
    child->localZOrder_ = localZOrder;
    children_.push_back(child);
    sortDirty_ = true;
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->parent_ != this) return;
    detachChild(child, cleanup);
}

void Node::detachChild(Node* child, bool cleanup) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    if (cleanup) child->cleanup();
    children_.erase(it);
    sortDirty_ = true;
    child->parent_ = nullptr;
    // Comes last because it destroys the child when the parent held the only reference.
    child->release();
}

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    // This node may be destroyed by the call, so nothing may touch its members afterwards.
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeAllChildren() {
    std::vector<Node*> old;
    // With children_ emptied first, code run by a child's cleanup or destruction sees a node
    // without children and cannot disturb the loop below.
    old.swap(children_);
    sortDirty_ = true;
    for (Node* child : old) {
        child->cleanup();
        child->parent_ = nullptr;
        child->release();
    }
}

// Returns the cached list itself: the first call after a change rewrites it, so a reference kept
// from earlier shows the new order.
const std::vector<Node*>& Node::getSortedChildren() {
    if (sortDirty_) {
        sortedChildren_ = children_;
        // children_ is in order of addition, so a stable sort keeps ties in that order.
        std::stable_sort(sortedChildren_.begin(), sortedChildren_.end(),
                         [](const Node* a, const Node* b) { return a->localZOrder_ < b->localZOrder_; });
        sortDirty_ = false;
    }
    return sortedChildren_;
}

Node* Node::getChildByName(const std::string& name) const {
    // Searches direct children only; among equal names the one added first wins, whatever its
    // z-order.
    for (Node* child : children_) {
        if (child->name_ == name) return child;
    }
    return nullptr;
}

void Node::setLocalZOrder(int z) {
    if (z == localZOrder_) return;
    localZOrder_ = z;
    if (parent_) parent_->sortDirty_ = true;
}

// [SECTION] Geometry

void Node::setPosition(const Vec2& position) { position_ = position; }
void Node::setAnchorPoint(const Vec2& anchor) { anchor_ = anchor; }

void Node::setContentSize(const Size& size) {
    // An unchanged size skips the hook, which spares subclasses a needless re-layout; the hook
    // runs after the new size is stored, so it can read it.
    if (size == contentSize_) return;
    contentSize_ = size;
    onContentSizeChanged();
}

void Node::setScale(float scale) { setScale(scale, scale); }
void Node::setScale(float sx, float sy) {
    // Goes through the virtual setters, so a subclass that overrides them sees uniform scaling
    // too.
    setScaleX(sx);
    setScaleY(sy);
}
void Node::setScaleX(float sx) { scaleX_ = sx; }
void Node::setScaleY(float sy) { scaleY_ = sy; }
void Node::setRotation(float degrees) { rotation_ = degrees; }
void Node::setVisible(bool visible) { visible_ = visible; }

bool Node::isVisibleInTree() const {
    for (const Node* n = this; n; n = n->parent_) {
        if (!n->visible_) return false;
    }
    return true;
}

// [SECTION] Colour and opacity

void Node::setOpacity(uint8_t opacity) { opacity_ = opacity; }

uint8_t Node::getDisplayedOpacity() const {
    // The climb ends at the first parent that does not cascade, so nodes above it have no effect.
    // The product is computed as int and rounded down: 128 under a displayed 128 gives 16384 / 255
    // = 64.
    if (parent_ && parent_->cascadeOpacity_) {
        return static_cast<uint8_t>(opacity_ * parent_->getDisplayedOpacity() / 255);
    }
    return opacity_;
}

void Node::setColor(const Color3B& color) { color_ = color; }

Color3B Node::getDisplayedColor() const {
    if (parent_ && parent_->cascadeColor_) {
        Color3B p = parent_->getDisplayedColor();
        return {static_cast<uint8_t>(color_.r * p.r / 255), static_cast<uint8_t>(color_.g * p.g / 255),
                static_cast<uint8_t>(color_.b * p.b / 255)};
    }
    return color_;
}

// [SECTION] Transforms

AffineTransform Node::getNodeToParentTransform() const {
    // parent <- translate(position) <- rotate(clockwise) <- scale <- translate(-anchor in points)
    float radians = -rotation_ * std::numbers::pi_v<float> / 180.0f;
    // Positive angles turn counter-clockwise in this y-up matrix, so the clockwise rotation was
    // negated: 90 degrees gives sin = -1 and sends (1, 0) to (0, -1).
    float cosR = std::cos(radians), sinR = std::sin(radians);
    if (rotation_ == 0.0f) {
        cosR = 1.0f;
        sinR = 0.0f;
    }
    float ax = anchor_.x * contentSize_.width;
    float ay = anchor_.y * contentSize_.height;
    AffineTransform t;
    t.a = cosR * scaleX_;
    t.b = sinR * scaleX_;
    t.c = -sinR * scaleY_;
    t.d = cosR * scaleY_;
    // Picks the offset that puts the anchor exactly on the position. A 100 x 50 node at (200, 100)
    // with anchor (0.5, 0.5) and scale 2 gets tx = 200 - 2 * 50 = 100 and ty = 100 - 2 * 25 = 50.
    t.tx = position_.x - (t.a * ax + t.c * ay);
    t.ty = position_.y - (t.b * ax + t.d * ay);
    return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // The order matters: the node's own transform applies first, then each ancestor's, from the
    // nearest up to the root.
    for (const Node* p = parent_; p; p = p->parent_) t = t.then(p->getNodeToParentTransform());
    return t;
}

AffineTransform Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().inverted(); }

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().applyToRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}

// [SECTION] Actions

Action* Node::runAction(Action* action) {
    return ActionManager::shared().addAction(action, this) ? action : nullptr;
}

void Node::stopAllActions() { ActionManager::shared().removeAllActionsFromTarget(this); }
void Node::stopAction(Action* action) { ActionManager::shared().removeAction(action); }
std::size_t Node::getNumberOfRunningActions() const {
    return ActionManager::shared().getNumberOfRunningActionsInTarget(this);
}

// [SECTION] Per-frame hook

void Node::scheduleUpdate() { Scheduler::shared().scheduleUpdate(this); }
void Node::unscheduleUpdate() { Scheduler::shared().unscheduleUpdate(this); }
bool Node::isUpdateScheduled() const { return Scheduler::shared().isScheduled(this); }
void Node::update(float) {}

// Listeners and notification observers are left alone; they go only when the node is destroyed.
void Node::cleanup() {
    stopAllActions();
    unscheduleUpdate();
    for (Node* child : children_) child->cleanup();
}

// [SECTION] Drawing

void Node::visit(DrawList& list, const VisitState& state) {
    // Returning here drops the whole subtree, so a visible child of a hidden node is not drawn.
    if (!visible_) return;
    AffineTransform nodeToWorld = getNodeToParentTransform().then(state.parentToWorld);
    uint8_t displayedOpacity = static_cast<uint8_t>(opacity_ * state.parentOpacity / 255);
    Color3B displayedColor(static_cast<uint8_t>(color_.r * state.parentColor.r / 255),
                           static_cast<uint8_t>(color_.g * state.parentColor.g / 255),
                           static_cast<uint8_t>(color_.b * state.parentColor.b / 255));

    VisitState childState;
    childState.parentToWorld = nodeToWorld;
    // Without the cascade children start again from 255, which also cuts off what this node
    // inherited, matching getDisplayedOpacity().
    childState.parentOpacity = cascadeOpacity_ ? displayedOpacity : 255;
    childState.parentColor = cascadeColor_ ? displayedColor : Color3B::white();

    // Drawing never changes the tree, so the sorted list stays valid for the whole pass.
    forEachInDrawingOrder([&](Node* child) { child->visit(list, childState); },
                          [&] { draw(list, nodeToWorld, displayedOpacity, displayedColor); });
}

void Node::draw(DrawList&, const AffineTransform&, uint8_t, const Color3B&) {}

}  // namespace engine
