#include "screens/NumoraApplication.h"

#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/View.h"
#include "screens/GameLayer.h"

namespace numora {

using engine::Director;

std::unique_ptr<NumoraApplication> NumoraApplication::nativeStart() {
    ENGINE_LOG("main", "native start: creating the application");
    return std::make_unique<NumoraApplication>();
}

NumoraApplication::~NumoraApplication() = default;

NumoraApplication* NumoraApplication::getInstance() {
    return dynamic_cast<NumoraApplication*>(engine::Application::getInstance());
}

void NumoraApplication::initContextAttributes() {
    setContextAttributes(engine::ContextAttributes{8, 8, 8, 8, 24, 8});
}

bool NumoraApplication::applicationDidFinishLaunching() {
    auto& director = Director::shared();
    // The platform normally made the view already; a bare start gets one of the design size.
    if (!director.getView()) director.setView(engine::View::create("My Game", engine::Size(320, 480)));
    // Reply callbacks exist before anything can ask for a reply.
    fwHelper.initCallbacks();
    director.setDesignResolutionSize(320, 480, engine::ResolutionPolicy::FIXED_WIDTH);
    director.setContentScaleFactor(5.0f);
    director.setAnimationInterval(1.0 / 60.0);
    director.runWithScene(GameLayer::createScene());
    return true;
}

void NumoraApplication::applicationDidEnterBackground() { Director::shared().stopAnimation(); }

void NumoraApplication::applicationWillEnterForeground() { Director::shared().startAnimation(); }

}  // namespace numora
