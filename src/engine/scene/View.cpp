#include "engine/scene/View.h"

namespace engine {

View* View::create(const std::string& name, Size frameSizeInPixels) {
    auto* view = new View(name, frameSizeInPixels);
    view->autorelease();
    return view;
}

}  // namespace engine
