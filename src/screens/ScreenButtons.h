#pragma once

#include <functional>
#include <vector>

namespace engine {
class Node;
namespace ui {
class Button;
}
}  // namespace engine

namespace numora {

// The buttons of one screen, which take touches only while the screen is fully shown: from the
// end of its fade-in to the start of its next fade-out. A screen adds its buttons once, in the
// order they are switched, and shows and hides itself through fadeIn() and fadeOut().
class ScreenButtons {
  public:
    void add(engine::ui::Button* button) { buttons_.push_back(button); }

    // The screen shown and faded in over `duration` (see screenparts::fadeScreenIn), then the
    // buttons on; returns `duration`.
    float fadeIn(engine::Node* screen, float duration);
    // The buttons off at once, then the screen faded out over `duration`, hidden, then
    // `whenHidden`; returns `duration`.
    float fadeOut(engine::Node* screen, float duration, std::function<void()> whenHidden = {});

  private:
    void setTouchEnabled(bool enabled);

    // Children of the screen, which owns them and this.
    std::vector<engine::ui::Button*> buttons_;
};

}  // namespace numora
