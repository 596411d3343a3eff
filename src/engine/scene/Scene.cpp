/*
 * Makes scenes whose content size is the director's visible size at init.
 */
#include "engine/scene/Scene.h"

#include "engine/scene/Director.h"

namespace engine {

Scene* Scene::create() { return engine::create<Scene>(); }

bool Scene::init() {
    setContentSize(Director::shared().getVisibleSize());
    return true;
}

}  // namespace engine
