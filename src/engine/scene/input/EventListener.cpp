/*
 * Creates listeners through Factory, a friend that reaches their private constructors, and
 * autoreleases them.
 */
#include "engine/scene/input/EventListener.h"

namespace engine {

TouchListener* TouchListener::create() { return engine::autorelease(Factory::construct<TouchListener>()); }

KeyboardListener* KeyboardListener::create() {
    return engine::autorelease(Factory::construct<KeyboardListener>());
}

}  // namespace engine
