/*
 * Builds views through Factory, the private constructor's friend, and returns them autoreleased.
 */
#include "engine/scene/View.h"

namespace engine {

View* View::create(const std::string& name, Size frameSizeInPixels) {
    return engine::autorelease(Factory::construct<View>(name, frameSizeInPixels));
}

}  // namespace engine
