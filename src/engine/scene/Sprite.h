#pragma once

#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/render/Texture.h"
#include "engine/scene/Node.h"

namespace engine {

// An image on screen: the whole texture or a rectangle of it, tinted with the node colour and
// faded with the displayed opacity. Anchored at its centre by default; the content size is the
// texture rectangle's size in points.
//
// The texture rectangle is in points, origin at the image's top-left, y down (image order). A
// rectangle reaching past the image shows the part inside the image stretched over the whole
// rectangle, so a one-pixel image with a W x H rectangle is a W x H block of that colour.
// A sprite whose image is missing is empty: no size, draws nothing.
class Sprite : public Node {
  public:
    friend class Factory;
    static Sprite* create();
    static Sprite* create(const std::string& file);
    static Sprite* create(const std::string& file, const Rect& rectInPoints);
    static Sprite* createWithTexture(Texture* texture);
    static Sprite* createWithTexture(Texture* texture, const Rect& rectInPoints);

    bool init() override;
    bool initWithFile(const std::string& file);
    bool initWithFile(const std::string& file, const Rect& rectInPoints);
    bool initWithTexture(Texture* texture);
    bool initWithTexture(Texture* texture, const Rect& rectInPoints);

    // Replaces the image; the texture rectangle becomes the whole new image (and the content size
    // follows). A missing file leaves the sprite empty.
    void setTexture(const std::string& file);
    void setTexture(Texture* texture);
    Texture* getTexture() const { return texture_.get(); }

    // Shows this part of the texture; the content size becomes the rectangle's size.
    void setTextureRect(const Rect& rectInPoints);
    const Rect& getTextureRect() const { return rect_; }

    void draw(DrawList& list, const AffineTransform& nodeToWorld, uint8_t displayedOpacity,
              const Color3B& displayedColor) override;

  protected:
    Sprite() = default;

  private:
    RefPtr<Texture> texture_;
    Rect rect_;
};

}  // namespace engine
