#include "engine/scene/ClippingRectangleNode.h"

#include "engine/render/DrawList.h"

namespace engine {

ClippingRectangleNode* ClippingRectangleNode::create() { return create(Rect()); }

ClippingRectangleNode* ClippingRectangleNode::create(const Rect& clippingRegion) {
    auto* node = engine::create<ClippingRectangleNode>();
    if (node) node->region_ = clippingRegion;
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
    Rect clip = toWorld.applyToRect(region_);
    // A region with a negative size holds nothing: everything is clipped away.
    if (region_.size.width < 0.0f || region_.size.height < 0.0f) clip.size.width = 0.0f;
    list.pushClip(clip);
    Node::visit(list, state);
    list.popClip();
}

}  // namespace engine
