#include "screens/ScreenButtons.h"

#include "engine/ui/Button.h"
#include "screens/ScreenParts.h"

namespace numora {

void ScreenButtons::setTouchEnabled(bool enabled) {
    for (engine::ui::Button* button : buttons_) button->setTouchEnabled(enabled);
}

float ScreenButtons::fadeIn(engine::Node* screen, float duration) {
    return screenparts::fadeScreenIn(screen, duration, [this] { setTouchEnabled(true); });
}

float ScreenButtons::fadeOut(engine::Node* screen, float duration, std::function<void()> whenHidden) {
    // Off at once: a second tap, or another button, does nothing more.
    setTouchEnabled(false);
    return screenparts::fadeScreenOut(screen, duration, std::move(whenHidden));
}

}  // namespace numora
