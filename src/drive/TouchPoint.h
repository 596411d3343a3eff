#pragma once

#include "engine/base/Geometry.h"

namespace engine::ui {
class Widget;
}

namespace numora {

// Where a finger must go down to touch `target`: a point of the widget as it is drawn that the
// touch reaches, that is, no shown, touch-enabled widget drawn above it claims the touch first.
// In order of preference: its centre when that is on the screen and reachable (as a player aims);
// the reachable point of its part on the screen nearest the centre; then the same beyond the
// screen's edge, where the scene still draws it. The fixed-width design keeps the scene 320 points
// wide, so a very wide window (8192 x 64) shows a strip 2.5 points high: the menu's buttons lie on
// top of each other and most of the scene is below the window. False when the widget is not drawn
// or every point of it lies under another. The bot and the script's `button` use it.
bool findTouchPoint(const engine::ui::Widget& target, engine::Vec2& point);

}  // namespace numora
