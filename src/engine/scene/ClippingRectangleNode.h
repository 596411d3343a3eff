#pragma once

#include "engine/base/Geometry.h"
#include "engine/scene/Node.h"

namespace engine {

// A node whose children draw only inside a rectangle given in its own coordinates, while clipping
// is enabled (the default). The renderer clips to the rectangle's axis-aligned bounds on screen, so
// a rotated clipping node clips to the box around its turned rectangle.
class ClippingRectangleNode : public Node {
  public:
    friend class Factory;
    static ClippingRectangleNode* create();
    static ClippingRectangleNode* create(const Rect& clippingRegion);

    void setClippingRegion(const Rect& region) { region_ = region; }
    const Rect& getClippingRegion() const { return region_; }
    void setClippingEnabled(bool enabled) { clippingEnabled_ = enabled; }
    bool isClippingEnabled() const { return clippingEnabled_; }

    void visit(DrawList& list, const VisitState& state) override;

  protected:
    ClippingRectangleNode() = default;

  private:
    Rect region_;
    bool clippingEnabled_ = true;
};

}  // namespace engine
