/*
 * Builds the frame the dialogs share and passes their fades on to one group of buttons.
 * initDialog() must succeed before layoutFrame(), which uses the shade and panel it creates;
 * buttons may be added in between or later, but their places are left to the derived dialog.
 */
#include "screens/DialogNode.h"

#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "screens/ScreenParts.h"

namespace numora {

bool DialogNode::initDialog(const std::string& panelImage, int shadeDepth) {
    if (!Layout::init()) return false;
    setCascadeOpacityEnabled(true);
    // While shown, the dialog takes every touch: nothing beneath it reacts.
    setTouchEnabled(true);

    shadeSprite = screenparts::makeShade(engine::Director::shared().getVisibleSize());
    addChild(shadeSprite, shadeDepth);

    panelSprite = engine::Sprite::create(panelImage);
    addChild(panelSprite);
    return true;
}

engine::ui::Button* DialogNode::addButton(const std::string& image,
                                          engine::ui::Widget::TouchCallback handler) {
    engine::ui::Button* button = screenparts::makeDialogButton(image);
    button->addTouchEventListener(std::move(handler));
    addChild(button);
    // Joining the group is what lets the fades switch this button; one added as a plain child
    // would be left out.
    buttons_.add(button);
    return button;
}

void DialogNode::layoutFrame(engine::Size visible) {
    setContentSize(visible);
    screenparts::placeShade(shadeSprite, visible);
    panelSprite->setPosition(visible.width * 0.5f, visible.height * 0.5f);
}

// [SECTION] Fades

float DialogNode::fadeIn(float duration) { return buttons_.fadeIn(this, duration); }

// The group runs the fade on the dialog itself, and cascading opacity carries it to the children.
float DialogNode::fadeOut(float duration, std::function<void()> whenHidden) {
    return buttons_.fadeOut(this, duration, std::move(whenHidden));
}

}  // namespace numora
