/*
 * Builds and runs a one-screen scene: a gradient, a title, a 5 x 5 board of random number tiles, a
 * hint and a button. At launch the view and design size are set first, because the layout is
 * computed from the visible size; then the pictures are loaded, the scene is built and the
 * director runs it. After that the scene lives on its touch callbacks: a tap bounces one tile, and
 * the button blinks the whole board. Both find the tiles as the board's children, so the board
 * node should hold nothing else.
 */
#include "screens/PreviewApplication.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/actions/Actions.h"
#include "engine/audio/SoundEngine.h"
#include "engine/base/Random.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/BitmapFont.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerGradient.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/View.h"
#include "engine/ui/Button.h"

namespace numora {

using namespace engine;

namespace {

// Shared by the tiles, the hint and loadPictures(), whose atlas must hold the page of the font the
// tiles are drawn with.
constexpr const char* kFont = "Helvetica_Neue_Bold.fnt";

// The tile palette, numbers 1 to 11.
constexpr Color3B kTileColors[11] = {{193, 246, 255}, {255, 215, 207}, {200, 252, 189}, {239, 187, 254},
                                     {255, 250, 193}, {151, 255, 223}, {255, 196, 147}, {215, 255, 110},
                                     {255, 163, 197}, {255, 253, 105}, {30, 137, 254}};
// Parallel to kTileColors: entry n - 1 colours the numeral of tile n, so both tables must keep the
// same length and order.
constexpr Color3B kTextColors[11] = {{0, 122, 142},  {255, 138, 116}, {51, 195, 35},  {186, 95, 209},
                                     {213, 197, 19}, {40, 191, 144},  {231, 132, 50}, {140, 183, 29},
                                     {215, 52, 113}, {182, 71, 28},   {255, 255, 255}};

// One tile: the rounded image tinted by its number, and the number on top.
Node* makeTile(int number) {
    Node* tile = Node::create();
    // Lets a fade run on the tile reach its face and numeral; the button's callback fades only the
    // tile node.
    tile->setCascadeOpacityEnabled(true);
    Sprite* face = Sprite::create("tile_rounded.png");
    // `number` must be 1 to 11: 1 reads entry 0 and 11 reads entry 10, the last one.
    face->setColor(kTileColors[number - 1]);
    tile->addChild(face);
    Label* label = Label::createWithBMFont(kFont, std::to_string(number));
    label->setScale(0.5f);
    label->setColor(kTextColors[number - 1]);
    tile->addChild(label);
    return tile;
}

// Every picture of the screen, decoded side by side before it is built, so its first frame does
// not stop for them; a tile's face and number come from one atlas, so the board draws in one batch.
void loadPictures() {
    auto& textures = TextureCache::shared();
    std::vector<std::string> board = {"tile_rounded.png"};
    // A font that fails to load is left out, and the tile image is then the only atlas entry. Only
    // page 0 is taken, so the numerals have to be on that page.
    if (BitmapFont* font = BitmapFont::getOrLoad(kFont)) board.push_back(font->getPagePath(0));
    std::vector<std::string> all = board;
    all.insert(all.end(), {"numora.png", "button_new_game.png"});
    textures.preload(all);
    textures.addAtlas(board);
}

void buildPreview(Scene* scene) {
    Size visible = Director::shared().getVisibleSize();
    const float w = visible.width, h = visible.height;
    scene->addChild(
        LayerGradient::create(Color4B(215, 215, 215, 255), Color4B(247, 247, 247, 255), Vec2(0, h)));

    Sprite* title = Sprite::create("numora.png");
    title->setPosition(w * 0.5f, h - 40);
    scene->addChild(title);

    // A 5 x 5 board on the game's 54.4-point pitch.
    Node* board = Node::create();
    // Puts the middle tile on the centre line: at a width of 320 the columns run from 51.2 to
    // 268.8, with column 2 at 160. The rows sit 10 points above the middle of the screen.
    board->setPosition(w * 0.5f - 2 * 54.4f, h * 0.5f - 2 * 54.4f + 10);
    scene->addChild(board);
    auto& random = Random::shared();
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            // The remainder is 0 to 10, so the number is 1 to 11, the range of the colour tables.
            int number = 1 + static_cast<int>(random.arc4random() % 11);
            Node* tile = makeTile(number);
            tile->setPosition(x * 54.4f, y * 54.4f);
            // The tag carries the number to the touch handler, which builds the sound's name from
            // it: tile 7 plays fx_number7.wav.
            tile->setTag(number);
            board->addChild(tile);
        }
    }

    Label* hint = Label::createWithBMFont(kFont, "Tap a tile, or shuffle", TextHAlignment::CENTER);
    hint->setScale(0.4f);
    hint->setColor(Color3B(88, 88, 88));
    hint->setPosition(w * 0.5f, 120);
    scene->addChild(hint);

    // Tiles answer a tap with their merge sound and a little bounce.
    auto* listener = TouchListener::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [board](Touch* touch) {
        for (Node* tile : board->getChildren()) {
            // The touch is taken into the tile's own space, where its centre is the origin. The
            // box is 50 points wide on a 54.4 pitch, so a tap in the 4.4-point gap between resting
            // tiles hits neither.
            Vec2 p = tile->convertToNodeSpace(touch->getLocation());
            if (p.x < -25 || p.x > 25 || p.y < -25 || p.y > 25) continue;
            SoundEngine::shared().playEffect("fx_number" + std::to_string(tile->getTag()) + ".wav", false,
                                             1.0f, 0.0f, 0.6f);
            tile->stopAllActions();
            // A tap during a bounce starts again from the resting size, not from a half-grown one.
            tile->setScale(1.0f);
            tile->runAction(Sequence::create({EaseSineOut::create(ScaleTo::create(0.08f, 1.12f)),
                                              EaseSineIn::create(ScaleTo::create(0.12f, 1.0f))}));
            // Claims the touch, which the listener then swallows; the first tile hit ends the
            // search.
            return true;
        }
        // No tile was hit, so the touch stays free for other listeners.
        return false;
    };
    EventDispatcher::shared().addEventListenerWithSceneGraphPriority(listener, board);

    ui::Button* shuffle = ui::Button::create("button_new_game.png");
    shuffle->setZoomScale(-0.05f);
    shuffle->setPosition(Vec2(w * 0.5f, 70));
    shuffle->addTouchEventListener([board](Ref*, ui::TouchEventType type) {
        if (type != ui::TouchEventType::ENDED) return;
        SoundEngine::shared().playEffect("fx_click.wav", false, 1.0f, 0.0f, 0.4f);
        for (Node* tile : board->getChildren()) {
            // Each tile fades to 0 in 0.15 s, then jumps back to full opacity in the callback.
            tile->runAction(Sequence::create(
                {FadeTo::create(0.15f, 0), CallFunc::create([tile] { tile->setOpacity(255); })}));
        }
        SoundEngine::shared().playEffect("fx_whoosh.wav", false, 1.0f, 0.0f, 0.3f);
    });
    scene->addChild(shuffle);
}

}  // namespace

void PreviewApplication::initContextAttributes() {
    setContextAttributes(ContextAttributes{8, 8, 8, 8, 24, 8});
}

bool PreviewApplication::applicationDidFinishLaunching() {
    auto& director = Director::shared();
    if (!director.getView()) director.setView(View::create("My Game", Size(320, 480)));
    // The width stays 320 points and the height follows the window's shape, which is why
    // buildPreview() measures from the visible size and not from 480.
    director.setDesignResolutionSize(320, 480, ResolutionPolicy::FIXED_WIDTH);
    director.setContentScaleFactor(5.0f);
    director.setAnimationInterval(1.0 / 60.0);
    Scene* scene = Scene::create();
    // Must come before buildPreview(), so that its sprites and labels find their pictures already
    // decoded.
    loadPictures();
    buildPreview(scene);
    director.runWithScene(scene);
    fwHelper.initCallbacks();
    fwHelper.didInit();
    return true;
}

// Paired with applicationWillEnterForeground(), which starts the frames again.
void PreviewApplication::applicationDidEnterBackground() { Director::shared().stopAnimation(); }

void PreviewApplication::applicationWillEnterForeground() { Director::shared().startAnimation(); }

}  // namespace numora
