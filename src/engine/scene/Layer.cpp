/*
 * Sizes a node to the director's visible area and, while enabled, forwards key releases to an
 * overridable hook. The retained listener doubles as the on/off state, so repeated calls do
 * nothing and the destructor can always switch it off.
 */
#include "engine/scene/Layer.h"

#include "engine/scene/input/EventDispatcher.h"
#include "engine/scene/Director.h"

namespace engine {

Layer* Layer::create() { return engine::create<Layer>(); }

bool Layer::init() {
    setContentSize(Director::shared().getVisibleSize());
    return true;
}

Layer::~Layer() { setKeyboardEnabled(false); }

void Layer::setKeyboardEnabled(bool enabled) {
    if (enabled == isKeyboardEnabled()) return;
    auto& dispatcher = EventDispatcher::shared();
    if (enabled) {
        keyboardListener_ = KeyboardListener::create();
        keyboardListener_->retain();
        keyboardListener_->onKeyReleased = [this](KeyCode key) { onKeyReleased(key); };
        dispatcher.addEventListenerWithSceneGraphPriority(keyboardListener_, this);
    } else {
        // Unregistered before our reference goes, while the pointer is still sure to be valid.
        dispatcher.removeEventListener(keyboardListener_);
        keyboardListener_->release();
        keyboardListener_ = nullptr;
    }
}

void Layer::onKeyReleased(KeyCode) {}

}  // namespace engine
