#include "engine/scene/ClippingRectangleNode.h"

#include <algorithm>

#include "engine/render/DrawList.h"

namespace engine {

ClippingRectangleNode* ClippingRectangleNode::create() { return create(Rect()); }

ClippingRectangleNode* ClippingRectangleNode::create(const Rect& clippingRegion) {
    auto* node = new ClippingRectangleNode();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->region_ = clippingRegion;
    node->autorelease();
    return node;
}

void ClippingRectangleNode::visit(DrawList& list, const VisitState& state) {
    if (!isVisible()) return;
    if (!clippingEnabled_) {
        Node::visit(list, state);
        return;
    }
    // The region is in our own coordinates, before the anchor offset: the same space children use.
    const AffineTransform toWorld = getNodeToParentTransform().then(state.parentToWorld);
    const Vec2 corners[4] = {toWorld.apply(Vec2(region_.getMinX(), region_.getMinY())),
                             toWorld.apply(Vec2(region_.getMaxX(), region_.getMinY())),
                             toWorld.apply(Vec2(region_.getMaxX(), region_.getMaxY())),
                             toWorld.apply(Vec2(region_.getMinX(), region_.getMaxY()))};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    // A region with a negative size holds nothing: everything is clipped away.
    if (region_.size.width < 0.0f || region_.size.height < 0.0f) maxX = minX;
    list.pushClip(Rect(minX, minY, maxX - minX, maxY - minY));
    Node::visit(list, state);
    list.popClip();
}

}  // namespace engine
