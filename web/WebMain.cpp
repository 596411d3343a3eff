// The numora page: the same application object as the desktop program, on SDL's Emscripten
// drivers. main() mounts the data folder from the browser's persistent storage and returns; once
// the stored files are in, numora_web_start() launches the application and hands the frame loop
// to the browser's animation frame. The page (web/index.html) passes its query as arguments.
// The game launches and draws at once; when the page's own origin serves the scores API, its
// input waits (queued) until the server dealt the seed (a ranked game; never longer than a few
// seconds), so no game starts before it is known to be ranked. Its record and the games waiting
// to be sent live in the data folder (src/scores/client/PageRankedPlay.h).
#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PagePictureCodec.h"
#include "WebPageServices.h"
#include "app/CommandLine.h"
#include "bot/AutoPlayer.h"
#include "bridge/MessageBridge.h"
#include "bridge/WebNativeSide.h"
#include "drive/FrameDriver.h"
#include "drive/FrameLoop.h"
#include "drive/InputRecording.h"
#include "drive/RunRecorder.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/scene/input/EventDispatcher.h"
#include "engine/platform/FramePacer.h"
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/Texture.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/View.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "scores/client/FetchTransport.h"
#include "scores/client/PageRankedPlay.h"
#include "scores/client/WorldLeaderboard.h"
#include "screens/NumoraApplication.h"

// [SECTION] The page's side: JavaScript in web/numora_library.js

extern "C" {
void numora_js_console(const char* line);
int numora_js_hook(const char* json);
void numora_js_mount_storage(const char* dir);
void numora_js_save_storage();
void numora_js_first_frame();
void numora_js_window_failed();
void numora_js_watch_visibility();
}

// [SECTION] The game

namespace {

constexpr const char* kDataDir = "/numora-data/";
constexpr const char* kAssetsDir = "/assets/";
constexpr const char* kVersion = NUMORA_VERSION;

numora::Options gOptions;
std::unique_ptr<numora::WebNativeSide> gNativeSide;
std::unique_ptr<engine::SdlPlatform> gPlatform;
std::unique_ptr<numora::FrameLoop> gLoop;  // the program's frame loop, a frame per animation frame
std::unique_ptr<numora::NumoraApplication> gApp;  // made by the native start hook in main()
bool gStorageDirty = false;
// The game itself wrote files in this frame (its saved game), not the scores client.
bool gGameWrote = false;
numora::scores::FetchTransport gScoresTransport;
std::unique_ptr<numora::scores::PageRankedPlay> gRanked;
std::unique_ptr<numora::AutoPlayer> gBot;  // --autoplay: the bot plays (a demo, the web tests)
bool gLaunched = false;
// The scores service's answer is in (or given up on): the game is ranked or not.
bool gDecided = false;
// The page's pictures beyond the first screen's are in (numora_web_later_pictures_in): the game
// may show any of its screens. Its input flows once this and gDecided are true.
bool gLaterPictures = false;
bool gInputFlows = false;
uint64_t gDrawsAtLaunch = 0;  // the random source's draws when the game launched
engine::FramePacer gPacer;
bool gFirstFrameDone = false;
// The game was handed to another tab (or another tab took it): nothing runs or saves any more.
bool gHandedOver = false;
// SDL's key handlers listen here, on an element that never gets a key, so that they keep no key
// from the browser; the page forwards the back keys itself (numora_web_key).
constexpr const char* kSdlKeyElement = "#numora-no-keys";

void saveStorageIfDirty() {
    if (!gStorageDirty) return;
    gStorageDirty = false;
    numora_js_save_storage();
}

// One animation frame; the pacer keeps the game's steps at its own rate whatever the screen's.
bool launch();
void settle();
void letInputFlow();

void frame() {
    if (!gDecided && gRanked->decided(emscripten_get_now())) settle();
    if (!gPacer.shouldStep(emscripten_get_now(), engine::Director::shared().getAnimationInterval() * 1000.0))
        return;
    const bool goOn = gLoop->runFrame();
    if (!gFirstFrameDone) {
        gFirstFrameDone = true;
        numora_js_first_frame();
    }
    if (!goOn) {
        emscripten_cancel_main_loop();
        gLoop->end();
        saveStorageIfDirty();
        numora::MessageBridge::shared().setReceiver(nullptr);
    }
}

// The boxes (as JSON objects) of at most `limit` (0: all) visible sprites drawn from `image`.
std::vector<std::string> findImageBoxes(const std::string& image, std::size_t limit) {
    std::vector<std::string> boxes;
    engine::Node* scene = engine::Director::shared().getRunningScene();
    if (image.empty() || !scene) return boxes;
    const std::string suffix = "/" + image;
    std::function<void(engine::Node*)> visit = [&](engine::Node* node) {
        if (limit && boxes.size() >= limit) return;
        if (auto* sprite = dynamic_cast<engine::Sprite*>(node); sprite && sprite->isVisibleInTree()) {
            const engine::Texture* texture = sprite->getTexture();
            const std::string& path = texture ? texture->getPath() : std::string();
            if (path.size() >= suffix.size() &&
                path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
                const engine::Size size = sprite->getContentSize();
                const engine::Vec2 corners[4] = {
                    sprite->convertToWorldSpace(engine::Vec2(0, 0)),
                    sprite->convertToWorldSpace(engine::Vec2(size.width, 0)),
                    sprite->convertToWorldSpace(engine::Vec2(0, size.height)),
                    sprite->convertToWorldSpace(engine::Vec2(size.width, size.height))};
                float left = corners[0].x, right = corners[0].x, bottom = corners[0].y, top = corners[0].y;
                for (const engine::Vec2& c : corners) {
                    left = std::min(left, c.x);
                    right = std::max(right, c.x);
                    bottom = std::min(bottom, c.y);
                    top = std::max(top, c.y);
                }
                char text[160];
                std::snprintf(text, sizeof text, "{\"x\":%.2f,\"y\":%.2f,\"width\":%.2f,\"height\":%.2f}",
                              static_cast<double>((left + right) / 2),
                              static_cast<double>((bottom + top) / 2), static_cast<double>(right - left),
                              static_cast<double>(top - bottom));
                boxes.emplace_back(text);
            }
        }
        for (engine::Node* child : node->getChildren()) visit(child);
    };
    visit(scene);
    return boxes;
}

// After each frame (the animation frame's and the debug hook's alike), after the bot: the
// ranked game's record and the browser's copy of the files.
class PageDriver : public numora::FrameDriver {
  public:
    void afterFrame(uint64_t frame) override {
        if (frame == 0 || !gDecided) return;
        gRanked->afterFrame(frame, emscripten_get_now(), gGameWrote);
        gGameWrote = false;
        saveStorageIfDirty();
    }
};
PageDriver gPageDriver;

// The bot (--autoplay) plays once the game is known to be ranked or not, as a player's taps do.
class BotGate : public numora::FrameDriver {
  public:
    void afterFrame(uint64_t frame) override {
        if (gBot && gInputFlows) gBot->afterFrame(frame);
    }
    bool finished() const override { return gBot && gBot->finished(); }
};
BotGate gBotGate;

// The scores service answered (or was given up on): a ranked game takes the dealt seed, which
// is as good as having had it at the launch since nothing has drawn from the random source yet
// (the input waited), and the player's input, queued meanwhile, goes to the game.
void settle() {
    gDecided = true;
    if (gRanked->ranked()) {
        if (engine::Random::shared().draws() != gDrawsAtLaunch) {
            // Something drew from the old seed: a replay from the dealt one would not match.
            ENGINE_LOG("scores", "the game drew numbers before the seed came: it is not ranked");
            gRanked->abandon();
        } else if (auto seed = gRanked->seed()) {
            engine::Random::shared().seed(*seed);
        }
    }
    // Where the page's origin serves scores, the leaderboard overlay shows the world board (this
    // computer's, with a note, while the service does not answer); on a plain server, this one's.
    static std::unique_ptr<numora::scores::WorldLeaderboard> world;
    if (gRanked->servesScores()) {
        world = std::make_unique<numora::scores::WorldLeaderboard>(
            gScoresTransport, kDataDir, [](int board) { return gNativeSide->fallback().localTable(board); });
        gNativeSide->fallback().setLeaderboardSource(world.get());
    }
    letInputFlow();
}

// The player's input, queued meanwhile, goes to the game once the scores service answered and
// every picture a tap may show is in.
void letInputFlow() {
    if (gInputFlows || !gDecided || !gLaterPictures) return;
    gInputFlows = true;
    engine::EventDispatcher::shared().setHeld(false);
    char line[96];
    std::snprintf(line, sizeof line, "numora: ready after %.0f ms (%s)", emscripten_get_now(),
                  gRanked->ranked() ? "ranked" : "not ranked");
    numora_js_console(line);
}

// The window, its renderer and GL context, made once, at the launch; false when they could not
// be made (said on stderr, and the page told: it may know why). Not made ahead while the stored
// files are read: the page has one thread, and the database's steps waited behind it (measured
// 14 to 17 ms later to the first frame).
bool gWindowReady = false;
bool prepareWindow() {
    if (gPlatform) return gWindowReady;
    engine::SdlPlatform::Options options;
    options.windowWidth = gOptions.windowWidth;
    options.windowHeight = gOptions.windowHeight;
    options.viewName = "My Game";
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, kSdlKeyElement);
    gPlatform = std::make_unique<engine::SdlPlatform>(options);
    gWindowReady = gPlatform->prepare(*gApp);
    if (!gWindowReady) numora_js_window_failed();
    return gWindowReady;
}

bool launch() {
    gLaunched = true;
    gDrawsAtLaunch = engine::Random::shared().draws();
    // Whether the game is ranked is not known yet: its recording starts here all the same (the
    // files as they are at the launch; the events, kept only for a ranked game, come once the
    // input flows).
    engine::EventDispatcher::shared().setHeld(true);
    {
        numora::InputRecording start;
        numora::captureDataFiles(start);
        gRanked->setHeader(kVersion, gOptions.windowWidth, gOptions.windowHeight, std::move(start.files));
        // Every event the game is given, as the desktop's recorder keeps them.
        engine::EventDispatcher::shared().setDeliveryObserver(
            [](const engine::EventDispatcher::DeliveredEvent& d) {
                numora::InputEvent e;
                e.frame = engine::Director::shared().getFrameCount();
                if (d.isKey) {
                    e.kind = numora::InputEvent::Kind::Key;
                    e.key = d.key;
                } else {
                    e.phase = d.phase;
                    e.finger = d.touchId;
                    e.point = d.location;
                }
                gRanked->onEvent(e);
            });
        gNativeSide->fallback().setScoreObserver(
            [](int board, long long score) { gRanked->onScore(board, score); });
    }
    if (gOptions.autoplay) {
        gBot = std::make_unique<numora::AutoPlayer>(numora::AutoPlayer::soakPace());
        gBot->setRetry(false);
    }
    if (!prepareWindow()) {
        std::fprintf(stderr, "numora: the game failed to start\n");
        return false;
    }
    gLoop = std::make_unique<numora::FrameLoop>(*gPlatform, [] { gNativeSide->pump(); });
    gLoop->add(gBotGate);
    gLoop->add(gPageDriver);
    if (gOptions.framesGiven) gLoop->setFrameLimit(static_cast<uint64_t>(gOptions.frames));
    if (gLoop->begin([] { return gPlatform->begin(*gApp); }) != 0) {
        std::fprintf(stderr, "numora: the game failed to start\n");
        return false;
    }
    numora_js_watch_visibility();
    return true;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void numora_web_start() {
    gRanked = std::make_unique<numora::scores::PageRankedPlay>(gScoresTransport, kDataDir,
                                                               [] { gStorageDirty = true; });
    gRanked->begin();
    // Launched now, not at the next animation frame, so that the first one draws; its input
    // waits for the scores server's answer.
    if (!launch()) return;
    // 0: the browser's animation frame; false: this call returns (the page keeps the game alive).
    emscripten_set_main_loop(frame, 0, false);
}

// The page has every picture of its density now, not only the first screen's (they come after the
// first frame).
EMSCRIPTEN_KEEPALIVE void numora_web_later_pictures_in() {
    gLaterPictures = true;
    if (gLaunched) letInputFlow();
}

EMSCRIPTEN_KEEPALIVE void numora_web_page_hidden(int hidden) {
    if (!gLaunched || gHandedOver) return;
    if (hidden) {
        gPlatform->sendToBackground();
        gRanked->keepPart(engine::Director::shared().getFrameCount());
        saveStorageIfDirty();
    } else {
        gPlatform->bringToForeground();
    }
}

// The page's back keys (Escape 27, Backspace 8), as SDL would have delivered them: through its
// event queue, in order with the touches.
EMSCRIPTEN_KEEPALIVE void numora_web_key(int key, int pressed) {
    if (!gLaunched || gHandedOver) return;
    SDL_Event event{};
    event.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key == 27 ? SDLK_ESCAPE : SDLK_BACKSPACE;
    event.key.keysym.scancode = key == 27 ? SDL_SCANCODE_ESCAPE : SDL_SCANCODE_BACKSPACE;
    if (key == 27 || key == 8) SDL_PushEvent(&event);
}

// Another tab plays from now on: the game gets its background hook, its files are saved, and
// its frames stop for good (a later game here starts from the stored files, after a reload).
EMSCRIPTEN_KEEPALIVE void numora_web_hand_over() {
    if (!gLaunched || gHandedOver) return;
    gPlatform->sendToBackground();
    gRanked->keepPart(engine::Director::shared().getFrameCount());
    saveStorageIfDirty();
    gHandedOver = true;
    emscripten_pause_main_loop();
}

// The page shows the game at a new size, in CSS pixels (a resize, a rotation, another pixel
// ratio): the drawing buffer becomes that size times the device's pixel ratio, and the game draws
// at the new resolution. The visible area follows the new shape and the screens are laid out again
// for it, as in a resized desktop window.
EMSCRIPTEN_KEEPALIVE void numora_web_resize(int width, int height) {
    if (!gLaunched || gHandedOver || width <= 0 || height <= 0) return;
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; !window && id < 16; ++id) window = SDL_GetWindowFromID(id);
    if (!window) return;
    SDL_SetWindowSize(window, width, height);
    int pixelWidth = 0, pixelHeight = 0;
    SDL_GetRendererOutputSize(SDL_GetRenderer(window), &pixelWidth, &pixelHeight);
    engine::Director& director = engine::Director::shared();
    if (engine::View* view = director.getView(); view && pixelWidth > 0 && pixelHeight > 0) {
        view->setFrameSize(engine::Size(static_cast<float>(pixelWidth), static_cast<float>(pixelHeight)));
        // The new visible size, pixels per point to the renderer and the texture cache, a relayout.
        director.outputResized();
    }
}

// Test hooks: `frames` frames at once, as fast as they run (a bot's whole game in a few seconds);
// how many ran. And the scores client's state: {"launched":…,"decided":…,"frame":…,"ranked":…,
// "waiting":…} (decided: the answer is in, the game ranked or not for good).
EMSCRIPTEN_KEEPALIVE int numora_web_debug_run_frames(int frames) {
    if (!gLaunched || gHandedOver || !gLoop) return 0;  // no loop: the launch failed
    int ran = 0;
    while (ran < frames && gLoop->runFrame()) ++ran;
    return ran;
}

EMSCRIPTEN_KEEPALIVE const char* numora_web_debug_scores() {
    static std::string answer;
    answer = std::string("{\"launched\":") + (gLaunched ? "true" : "false") +
             ",\"decided\":" + (gDecided ? "true" : "false") +
             ",\"frame\":" + std::to_string(engine::Director::shared().getFrameCount()) +
             ",\"ranked\":" + (gRanked && gRanked->ranked() ? "true" : "false") +
             ",\"waiting\":" + std::to_string(gRanked ? gRanked->waiting() : 0) + "}";
    return answer.c_str();
}

// Test hooks: a stored setting written and flushed through the game's own store, and read back.
EMSCRIPTEN_KEEPALIVE int numora_web_debug_set_setting(const char* key, const char* value) {
    if (!key || !value) return 0;
    auto& store = engine::SettingsStore::shared();
    store.setStringForKey(key, value);
    return store.flush() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* numora_web_debug_get_setting(const char* key) {
    static std::string value;
    value = key ? engine::SettingsStore::shared().getStringForKey(key) : std::string();
    return value.c_str();
}

// Test hook: the engine's screen capture of the next frame, encoded in the frame (no threads
// here); the result goes to the console.
EMSCRIPTEN_KEEPALIVE void numora_web_debug_capture(const char* path) {
    if (!path) return;
    engine::Director::shared().captureScreen(path, [](bool ok, const std::string& written) {
        std::string line = std::string("numora: capture ") + (ok ? "written " : "failed ") + written;
        numora_js_console(line.c_str());
    });
}

// Test hooks: where the visible sprites drawn from this image file are, in points (their bounding
// boxes in the scene, in drawing order of the tree), as {"x":…,"y":…,"width":…,"height":…} with
// x, y the centre. Let a test tap a button or a tile where it is drawn.
EMSCRIPTEN_KEEPALIVE const char* numora_web_debug_find_images(const char* image) {
    static std::string answer;
    answer = "[";
    for (const std::string& box : findImageBoxes(image ? image : "", 0))
        answer += (answer.size() > 1 ? "," : "") + box;
    answer += "]";
    return answer.c_str();
}

// The first of them, or the empty string when nothing shows it.
EMSCRIPTEN_KEEPALIVE const char* numora_web_debug_find_image(const char* image) {
    static std::string answer;
    std::vector<std::string> boxes = findImageBoxes(image ? image : "", 1);
    answer = boxes.empty() ? std::string() : boxes.front();
    return answer.c_str();
}

}  // extern "C"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    numora::ParseResult parsed = numora::parseCommandLine(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "numora: %s (ignoring the page's arguments)\n", parsed.error.c_str());
        parsed = numora::parseCommandLine({});
    }
    gOptions = parsed.options;
    engine::Log::setEnabled(gOptions.verbose);
    if (gOptions.seed) engine::Random::shared().seed(*gOptions.seed);

    // The pictures come decoded by the browser; the rest (and every PNG written) through SDL2_image.
    engine::ImageCodec::install(
        std::make_unique<numora::PagePictureCodec>(std::make_unique<engine::SdlImageCodec>()));
    // The page preloads the generated assets into its file system.
    auto& files = engine::FileUtils::shared();
    files.setAssetSearchPaths({kAssetsDir});
    files.setWritablePath(kDataDir);
    // Every file the game writes is copied to the browser's storage after the frame that wrote it.
    files.setWriteObserver([](const std::string& path) {
        gStorageDirty = true;
        if (path.rfind(std::string(kDataDir) + "scores/", 0) != 0) gGameWrote = true;
    });

    gNativeSide = std::make_unique<numora::WebNativeSide>(numora::WebNativeSide::Page{
        [](const std::string& line) { numora_js_console(line.c_str()); },
        [](const std::string& json) { return numora_js_hook(json.c_str()) != 0; }});
    numora::MessageBridge::shared().setReceiver(gNativeSide.get());
    numora::installPageServices(*gNativeSide);

    gApp = numora::NumoraApplication::nativeStart();
    numora_js_mount_storage(kDataDir);
    return 0;
}
