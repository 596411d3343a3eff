/*
 * Supplies the parts that screens share: a one-shot sound, a dialog button, a dimming shade, the
 * two fades and a string formatter. The functions keep no state of their own. The fades only start
 * an action on the screen and return at once, so work that must wait for the end belongs in the
 * callback or behind a delay of the returned duration.
 */
#include "screens/ScreenParts.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "engine/scene/actions/Actions.h"
#include "engine/audio/SoundEngine.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"

namespace numora::screenparts {

void playEffect(const std::string& file, float gain) {
    engine::SoundEngine::shared().playEffect(file, false, 1.0f, 0.0f, gain);
}

engine::ui::Button* makeDialogButton(const std::string& image) {
    engine::ui::Button* button = engine::ui::Button::create(image);
    button->setZoomScale(-0.05f);
    button->setTouchEnabled(false);
    return button;
}

engine::Sprite* makeShade(engine::Size size) {
    engine::Sprite* shade =
        engine::Sprite::create("whiteDot.png", engine::Rect(0.0f, 0.0f, size.width, size.height));
    placeShade(shade, size);
    shade->setColor(engine::Color3B(0, 0, 0));
    shade->setOpacity(128);
    return shade;
}

void placeShade(engine::Sprite* shade, engine::Size size) {
    shade->setTextureRect(engine::Rect(0.0f, 0.0f, size.width, size.height));
    // The sprite is anchored at its centre, so half the size covers the area from the origin: 320
    // x 480 puts it at (160, 240).
    shade->setPosition(size.width * 0.5f, size.height * 0.5f);
}

float fadeScreenIn(engine::Node* screen, float duration, std::function<void()> whenShown) {
    // Shown before the fade starts, or the rise in opacity would not be seen.
    screen->setVisible(true);
    screen->runAction(engine::Sequence::create(
        {engine::FadeTo::create(duration, 255), engine::CallFunc::create([whenShown = std::move(whenShown)] {
             // The callback is optional, and calling an empty std::function throws.
             if (whenShown) whenShown();
         })}));
    return duration;
}

float fadeScreenOut(engine::Node* screen, float duration, std::function<void()> whenHidden) {
    screen->runAction(
        engine::Sequence::create({engine::FadeTo::create(duration, 0),
                                  engine::CallFunc::create([screen, whenHidden = std::move(whenHidden)] {
                                      // Hidden before the callback runs, so `whenHidden` finds the
                                      // screen already gone from view.
                                      screen->setVisible(false);
                                      if (whenHidden) whenHidden();
                                  })}));
    return duration;
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    // The measuring pass uses up `args`, so the writing pass needs its own copy, taken before the
    // first is read.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string text;
    // Empty output and a formatting error, which gives a negative length, both return an empty
    // string.
    if (length > 0) {
        // One more byte for the terminator: "%d/%d" with 12 and 5 measures 4, takes a buffer of 5
        // and returns "12/5".
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), fmt, again);
        text.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(again);
    return text;
}

}  // namespace numora::screenparts
