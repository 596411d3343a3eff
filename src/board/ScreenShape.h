#pragma once

#include "engine/scene/Director.h"

namespace numora {

// A screen narrower than 2 : 3 (a 9 : 16 phone, say) draws the board, the tiles, their speeds and
// the HUD 1.06 times larger, so the board fills the width the same way. Exactly 2 : 3 is normal.
inline bool isNarrowScreen() {
    engine::Size visible = engine::Director::shared().getVisibleSize();
    return static_cast<double>(visible.width) / static_cast<double>(visible.height) < 0.6666666666666666;
}

// The element scale that goes with the screen's shape.
inline double elementScale() { return isNarrowScreen() ? 1.06 : 1.0; }

}  // namespace numora
