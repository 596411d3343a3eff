#pragma once

#include <functional>
#include <string>

#include "engine/base/Geometry.h"

namespace engine {
class Node;
class Sprite;
namespace ui {
class Button;
}
}  // namespace engine

namespace numora {

// The pieces every dialog is built from, so they look and sound alike.
namespace screenparts {

// Plays an effect once, unlooped, at pitch 1 and centred.
void playEffect(const std::string& file, float gain);

// A button from one normal image (no pressed or disabled image) that shrinks a little while
// pressed. It starts untouchable: a dialog enables its buttons only once it has faded in.
engine::ui::Button* makeDialogButton(const std::string& image);

// Black at half opacity over the whole `size`, centred on it: dims what lies beneath a dialog.
engine::Sprite* makeShade(engine::Size size);
// Sizes a shade to cover `size` points from the origin (after a resize).
void placeShade(engine::Sprite* shade, engine::Size size);

// The fade every screen shows and hides with. In: visible at once, opacity up to 255 over
// `duration`, then `whenShown` (where a screen makes its buttons touchable). Out: opacity down to
// 0 over `duration`, then hidden, then `whenHidden`; the caller makes its buttons untouchable
// before it starts. Both return `duration`, the time a caller waits before the next screen.
float fadeScreenIn(engine::Node* screen, float duration, std::function<void()> whenShown = {});
float fadeScreenOut(engine::Node* screen, float duration, std::function<void()> whenHidden = {});

// printf-style, of any length.
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace screenparts

}  // namespace numora
