#pragma once

#include <functional>
#include <string>

#include "engine/ui/Layout.h"
#include "engine/ui/Widget.h"
#include "screens/ScreenButtons.h"

namespace engine {
class Sprite;
namespace ui {
class Button;
}
}  // namespace engine

namespace numora {

class GameLayer;

// What the quit, game-over and victory dialogs have in common: a full-screen layout with
// cascading opacity that dims what lies beneath with a shade and shows a fixed panel at its
// centre, taking every touch that lands on it while shown; and buttons that take touches only
// between the end of a fade-in and the start of the next fade-out. Each dialog adds its own
// buttons, places them, and gives its own fade durations.
class DialogNode : public engine::ui::Layout {
  public:
    // The game layer the dialog belongs to (not owned), stored by each dialog before it builds.
    GameLayer* gameLayer = nullptr;

  protected:
    DialogNode() = default;

    // The layout itself, then the shade (at `shadeDepth`) and the panel as the first two children.
    bool initDialog(const std::string& panelImage, int shadeDepth = 0);
    // A dialog button from `image` calling `handler`, added as the next child and switched on and
    // off by the fades, in the order the buttons were added.
    engine::ui::Button* addButton(const std::string& image, engine::ui::Widget::TouchCallback handler);
    // Size, shade and panel for a visible area of `visible` points; the caller places its buttons.
    void layoutFrame(engine::Size visible);

    // Shows the dialog and fades it in over `duration`; its buttons take touches once it ends.
    float fadeIn(float duration);
    // Buttons off at once, then a fade out over `duration`, hidden, then `whenHidden`.
    float fadeOut(float duration, std::function<void()> whenHidden = {});

    // Children, owned by the dialog.
    engine::Sprite* shadeSprite = nullptr;
    engine::Sprite* panelSprite = nullptr;

  private:
    ScreenButtons buttons_;
};

}  // namespace numora
