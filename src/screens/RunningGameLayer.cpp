/*
 * Searches only the running scene's direct children and returns the first GameLayer; one nested
 * deeper is not found.
 */
#include "screens/RunningGameLayer.h"

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "screens/GameLayer.h"

namespace numora {

GameLayer* runningGameLayer() {
    engine::Scene* scene = engine::Director::shared().getRunningScene();
    if (!scene) return nullptr;
    for (engine::Node* child : scene->getChildren()) {
        if (auto* layer = dynamic_cast<GameLayer*>(child)) return layer;
    }
    return nullptr;
}

}  // namespace numora
