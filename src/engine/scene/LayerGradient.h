#pragma once

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/scene/Layer.h"

namespace engine {

// A full-screen layer filled with a two-colour gradient: the start colour where the direction
// vector starts, the end colour where it points to, blended linearly in between. Drawn as one
// untextured quad with per-corner colours; its opacity multiplies the colours' own alpha.
class LayerGradient : public Layer {
  public:
    friend class Factory;
    static LayerGradient* create(const Color4B& start, const Color4B& end,
                                 const Vec2& direction = Vec2(0.0f, -1.0f));
    bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& direction);

    void setStartColor(const Color4B& color) { start_ = color; }
    const Color4B& getStartColor() const { return start_; }
    void setEndColor(const Color4B& color) { end_ = color; }
    const Color4B& getEndColor() const { return end_; }
    // Only the direction matters, not the length.
    void setVector(const Vec2& direction) { direction_ = direction; }
    const Vec2& getVector() const { return direction_; }

    void draw(DrawList& list, const AffineTransform& nodeToWorld, uint8_t displayedOpacity,
              const Color3B& displayedColor) override;

  protected:
    LayerGradient() = default;

  private:
    Color4B start_;
    Color4B end_;
    Vec2 direction_{0.0f, -1.0f};
};

}  // namespace engine
