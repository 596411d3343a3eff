/*
 * Builds touch and keyboard listeners and hands each to autorelease() before returning it to the
 * caller.
 */
#include "engine/input/EventListener.h"

namespace engine {

TouchListener* TouchListener::create() {
    auto* listener = new TouchListener();
    listener->autorelease();
    return listener;
}

KeyboardListener* KeyboardListener::create() {
    auto* listener = new KeyboardListener();
    listener->autorelease();
    return listener;
}

}  // namespace engine
