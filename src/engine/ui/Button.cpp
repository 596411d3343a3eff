/*
 * Shows one of three child sprites for the normal, pressed or disabled state and zooms it while
 * pressed. init() makes all three, even for empty names, so the loaders only swap textures.
 * Changes of state, image or zoom end in updateLook(), which works out the whole look afresh and
 * so does not depend on the order of calls. Widget supplies the press state through
 * onHighlightChanged(), and onContentSizeChanged() keeps the images centred.
 */
#include "engine/ui/Button.h"

#include "engine/render/Texture.h"
#include "engine/scene/Sprite.h"

namespace engine::ui {

Button* Button::create() { return create(std::string()); }

Button* Button::create(const std::string& normalImage, const std::string& pressedImage,
                       const std::string& disabledImage) {
    return createWith<Button>([&](Button& b) { return b.init(normalImage, pressedImage, disabledImage); });
}

bool Button::init() { return init(std::string(), std::string(), std::string()); }

bool Button::init(const std::string& normalImage, const std::string& pressedImage,
                  const std::string& disabledImage) {
    if (!Widget::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // The images are children: they fade and tint with the button.
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    normal_ = makeImage(normalImage);
    pressed_ = makeImage(pressedImage);
    disabled_ = makeImage(disabledImage);
    setContentSize(normal_->getContentSize());
    setTouchEnabled(true);
    // Leaves one image visible; the other two are hidden until their state comes up.
    updateLook();
    return true;
}

Sprite* Button::makeImage(const std::string& file) {
    Sprite* sprite = file.empty() ? Sprite::create() : Sprite::create(file);
    addChild(sprite);
    return sprite;
}

void Button::loadTextureNormal(const std::string& file) {
    if (file.empty())
        normal_->setTexture(static_cast<Texture*>(nullptr));
    else
        normal_->setTexture(file);
    setContentSize(normal_->getContentSize());
    updateLook();
}

void Button::loadTexturePressed(const std::string& file) {
    // A sprite without a texture stands for "no such image": updateLook() then falls back to the
    // normal one.
    if (file.empty())
        pressed_->setTexture(static_cast<Texture*>(nullptr));
    else
        pressed_->setTexture(file);
    updateLook();
}

void Button::loadTextureDisabled(const std::string& file) {
    if (file.empty())
        disabled_->setTexture(static_cast<Texture*>(nullptr));
    else
        disabled_->setTexture(file);
    updateLook();
}

void Button::loadTextures(const std::string& normal, const std::string& pressed,
                          const std::string& disabled) {
    loadTextureNormal(normal);
    loadTexturePressed(pressed);
    loadTextureDisabled(disabled);
}

void Button::setZoomScale(float scale) {
    zoomScale_ = scale;
    updateLook();
}

Sprite* Button::getShownImage() const {
    // updateLook() leaves exactly one image visible, so the first match is the one shown.
    for (Sprite* s : {normal_, pressed_, disabled_}) {
        if (s->isVisible()) return s;
    }
    return normal_;
}

void Button::onHighlightChanged() { updateLook(); }

void Button::onContentSizeChanged() {
    // Images sit on the centre of the box, so the zoom turns about it.
    const Size& size = getContentSize();
    // A 200 x 80 box puts all three at (100, 40), whatever their own sizes.
    const Vec2 centre(size.width * 0.5f, size.height * 0.5f);
    for (Sprite* s : {normal_, pressed_, disabled_}) {
        // The size may change before init() has made the images.
        if (s) s->setPosition(centre);
    }
}

void Button::updateLook() {
    if (!normal_ || !pressed_ || !disabled_) return;  // still being built
    Sprite* shown = normal_;
    float scale = 1.0f;
    // Disabled is tested first, so it wins over a highlight and is never zoomed.
    if (!isEnabled()) {
        if (disabled_->getTexture()) shown = disabled_;
    } else if (isHighlighted()) {
        if (pressed_->getTexture()) shown = pressed_;
        // With the default 0.1 a pressed button is drawn at 1.1 times its size.
        scale = 1.0f + zoomScale_;
    }
    for (Sprite* s : {normal_, pressed_, disabled_}) {
        s->setVisible(s == shown);
        // Hidden images go back to 1, so none reappears with an old zoom.
        s->setScale(s == shown ? scale : 1.0f);
    }
}

}  // namespace engine::ui
