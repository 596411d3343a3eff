#include "engine/base/BoxedFloat.h"

namespace engine {

BoxedFloat* BoxedFloat::create(float value) {
    auto* box = new BoxedFloat(value);
    box->autorelease();
    return box;
}

}  // namespace engine
