#pragma once

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/render/Texture.h"
#include "engine/scene/Layer.h"

namespace engine {

// A full-screen layer filled with a two-colour gradient: the start colour where the direction
// vector starts, the end colour where it points to, blended linearly in between; its opacity
// multiplies the colours' own alpha. Drawn as one quad of a picture of the gradient made at the
// output's pixel size: a quad of four corner colours costs a software renderer a blend per pixel
// for the whole screen, a picture of the right size is a plain copy. The picture is made again
// only when the size, the colours or the direction change.
class LayerGradient : public Layer {
  public:
    friend class Factory;
    static LayerGradient* create(const Color4B& start, const Color4B& end,
                                 const Vec2& direction = Vec2(0.0f, -1.0f));
    bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& direction);

    // The picture drawn last (null before the first draw); tests read its pixels.
    const Texture* getGradientTexture() const { return texture_.get(); }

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
    // The picture for a layer of `size` points at `pixelsPerPoint`, made if needed.
    const Texture* gradientTexture(const Size& size, float pixelsPerPoint);

    RefPtr<Texture> texture_;
    Color4B builtStart_, builtEnd_;
    Vec2 builtDirection_;
    Color4B start_;
    Color4B end_;
    Vec2 direction_{0.0f, -1.0f};
};

}  // namespace engine
