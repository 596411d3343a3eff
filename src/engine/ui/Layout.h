#pragma once

#include "engine/ui/Widget.h"

namespace engine::ui {

// A container of widgets and nodes, anchored at its bottom-left, with no size until given one.
// With touch enabled it takes, while visible, every touch that lands inside its content box and
// that no child took first (children draw above it, so they are asked first), and so blocks
// everything beneath it.
class Layout : public Widget {
  public:
    friend class ::engine::Factory;
    static Layout* create();
    bool init() override;

  protected:
    Layout() = default;
};

}  // namespace engine::ui
