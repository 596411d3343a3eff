#pragma once

#include <string>

#include "engine/ui/Widget.h"

namespace engine {
class Sprite;
}

namespace engine::ui {

// A pressable image. The content size is the normal image's size; the button is anchored at its
// centre and takes touches on that box only (touch is enabled on a new button). While pressed it
// shows the pressed image when it has one, else the normal image, scaled about its centre by
// 1 + zoom scale (-0.05 shrinks it by 5 %); the hit box stays the same. The zoom is applied at
// once and undone when the finger lifts, leaves the button or touch is turned off. A disabled
// button shows its disabled image when it has one. Images fade and tint with the button.
class Button : public Widget {
  public:
    friend class ::engine::Factory;
    static Button* create();
    // Empty names mean no such image; a missing file gives an empty image and one log line.
    static Button* create(const std::string& normalImage, const std::string& pressedImage = std::string(),
                          const std::string& disabledImage = std::string());
    bool init() override;
    bool init(const std::string& normalImage, const std::string& pressedImage,
              const std::string& disabledImage);

    // Replace one image; the others stay. The normal image also sets the content size.
    void loadTextureNormal(const std::string& file);
    void loadTexturePressed(const std::string& file);
    void loadTextureDisabled(const std::string& file);
    void loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled);

    void setZoomScale(float scale);
    float getZoomScale() const { return zoomScale_; }

    // The image shown now (tests and callers that need to read it).
    Sprite* getShownImage() const;

  protected:
    Button() = default;
    void onHighlightChanged() override;
    void onContentSizeChanged() override;

  private:
    Sprite* makeImage(const std::string& file);
    void updateLook();

    // Children, owned by the tree.
    Sprite* normal_ = nullptr;
    Sprite* pressed_ = nullptr;
    Sprite* disabled_ = nullptr;
    float zoomScale_ = 0.1f;
};

}  // namespace engine::ui
