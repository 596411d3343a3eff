#include "screens/NumoraApplication.h"

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/BitmapFont.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/View.h"
#include "screens/GameLayer.h"

namespace numora {

using engine::Director;

namespace {

// The pictures of the screens, decoded side by side before the screens are built (so neither the
// launch nor the first frame waits for them one after another). The board's pictures and the
// font page share one atlas: a tile (face, highlight, number) and the confetti draw in one batch.
void loadPictures() {
    auto& textures = engine::TextureCache::shared();
    std::vector<std::string> board = {"tile_rounded.png", "tile.png", "whiteDot.png"};
    if (engine::BitmapFont* font = engine::BitmapFont::getOrLoad("Helvetica_Neue_Bold.fnt"))
        board.push_back(font->getPagePath(0));
    std::vector<std::string> all = board;
    all.insert(all.end(),
               {"bottom.png", "title.png", "numora.png", "score.png", "best.png", "button_new_game.png",
                "button_how_to_play.png", "button_leaderboard.png", "button_rate.png", "button_home.png",
                "button_sound_on.png", "button_sound_off.png"});
    textures.preload(all);
    textures.addAtlas(board);
}

}  // namespace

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
    loadPictures();
    director.runWithScene(GameLayer::createScene());
    return true;
}

void NumoraApplication::applicationDidEnterBackground() { Director::shared().stopAnimation(); }

void NumoraApplication::applicationWillEnterForeground() { Director::shared().startAnimation(); }

}  // namespace numora
