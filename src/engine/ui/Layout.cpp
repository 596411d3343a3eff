/*
 * Creates a plain container whose touch handling is Widget's, unchanged.
 */
#include "engine/ui/Layout.h"

namespace engine::ui {

Layout* Layout::create() { return engine::create<Layout>(); }

bool Layout::init() { return Widget::init(); }

}  // namespace engine::ui
