/*
 * Boxes a float and leaves its creation reference to the autorelease pool, so a caller that keeps
 * it must retain.
 */
#include "engine/base/BoxedFloat.h"

namespace engine {

BoxedFloat* BoxedFloat::create(float value) {
    return engine::autorelease(Factory::construct<BoxedFloat>(value));
}

}  // namespace engine
