#include "screens/NumoraApplication.h"

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/BitmapFont.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ScreenFit.h"
#include "engine/scene/View.h"
#include "screens/GameLayer.h"

namespace numora {

using engine::Director;

namespace {

// The board's pictures and the font page: they share one atlas, so a tile (face, highlight,
// number) and the confetti draw in one batch.
std::vector<std::string> boardPictures() {
    std::vector<std::string> board = {"tile_rounded.png", "tile.png", "whiteDot.png"};
    // A font whose page is damaged has said so itself; an empty name would only add a nameless line.
    engine::BitmapFont* font = engine::BitmapFont::getOrLoad("Helvetica_Neue_Bold.fnt");
    if (font && !font->getPagePath(0).empty()) board.push_back(font->getPagePath(0));
    return board;
}

// The pictures a start can show at once besides the board's: the menu, and the HUD over a saved
// game's board.
std::vector<std::string> firstScreenPictures() {
    std::vector<std::string> first = boardPictures();
    first.insert(first.end(),
                 {"bottom.png", "title.png", "numora.png", "score.png", "best.png", "button_new_game.png",
                  "button_how_to_play.png", "button_leaderboard.png", "button_rate.png", "button_home.png",
                  "button_sound_on.png", "button_sound_off.png"});
    return first;
}

// The pictures of the screens that come later (the screens are all built at start, these hidden).
// Each is decoded when first drawn (the win dialog, the largest, in about 5 ms at 540 across), so a
// start holds only the pictures it shows: the rest are over half of all the pixels.
std::vector<std::string> laterPictures() {
    return {// tutorial
            "tutorial_1_title.png", "tutorial_step1.png", "tutorial_step2_title.png", "tutorial_step2.png",
            "tutorial_step3_title.png", "tutorial_step3.png", "finger.png", "finger_pointer.png",
            // dialogs
            "dialog_quit.png", "button_yes.png", "button_no.png", "dialog_game_over.png", "button_retry.png",
            "button_share_mini.png", "dialog_win.png", "button_share.png", "button_get12.png"};
}

constexpr float kDesignWidth = 320.0f;
constexpr float kDesignHeight = 480.0f;
constexpr float kContentScale = 5.0f;

// The first screen's pictures, decoded side by side before the screens are built (so neither the
// launch nor the first frame waits for them one after another), taken from the decoding started
// before the window when that was for this output; the later screens' sizes from their files'
// headers.
void loadPictures() {
    auto& textures = engine::TextureCache::shared();
    textures.preload(firstScreenPictures());
    textures.preloadOnFirstUse(laterPictures());
    textures.addAtlas(boardPictures());
}

}  // namespace

void NumoraApplication::applicationWillOpenWindow(int pixelWidth, int pixelHeight) {
    // The window's shape places the design on it: its pixels per point are known now.
    const engine::Size frame(static_cast<float>(pixelWidth), static_cast<float>(pixelHeight));
    const engine::Size design(kDesignWidth, kDesignHeight);
    const engine::ScreenFit fit =
        engine::ScreenFit::place(frame, engine::ScreenFit::visibleSizeFor(frame, design));
    engine::TextureCache::shared().prefetch(firstScreenPictures(), kContentScale, fit.pixelsPerPoint);
}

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
    director.setDesignResolutionSize(kDesignWidth, kDesignHeight, engine::ResolutionPolicy::FIXED_WIDTH);
    director.setContentScaleFactor(kContentScale);
    director.setAnimationInterval(1.0 / 60.0);
    // A window of another shape than the game's shows it centred, the bands beside it in the
    // background's own colours (GameLayer's gradient).
    director.setBandColors(engine::Color4B(215, 215, 215, 255), engine::Color4B(247, 247, 247, 255));
    loadPictures();
    director.runWithScene(GameLayer::createScene());
    return true;
}

void NumoraApplication::applicationDidEnterBackground() { Director::shared().stopAnimation(); }

void NumoraApplication::applicationWillEnterForeground() { Director::shared().startAnimation(); }

}  // namespace numora
