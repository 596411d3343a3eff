#include "engine/ui/Layout.h"

namespace engine::ui {

Layout* Layout::create() {
    auto* layout = new Layout();
    if (!layout->init()) {
        delete layout;
        return nullptr;
    }
    layout->autorelease();
    return layout;
}

bool Layout::init() { return Widget::init(); }

}  // namespace engine::ui
