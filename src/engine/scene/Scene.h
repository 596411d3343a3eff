#pragma once

#include "engine/scene/Node.h"

namespace engine {

// The root of what is shown: covers the visible area, origin at the bottom-left.
class Scene : public Node {
  public:
    friend class Factory;
    static Scene* create();
    bool init() override;
};

}  // namespace engine
