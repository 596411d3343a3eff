#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/RecordingSoundEngine.h"
#include "engine/base/NotificationCenter.h"
#include "engine/platform/offscreen/OffscreenPlatform.h"
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/platform/sdl/SdlRenderTarget.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Application.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerGradient.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/View.h"
#include "engine/scene/input/EventDispatcher.h"
#include "engine/scene/input/EventListener.h"
#include "engine/storage/FileUtils.h"
#include "engine/ui/Button.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

bool haveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// Sets an environment variable for the scope, then puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (hadOld_) {
            ::setenv(name_.c_str(), old_.c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }

  private:
    std::string name_, old_;
    bool hadOld_ = false;
};

// A small game: gradient, a few sprites, a label and a button that plays a sound when released.
class DemoApp : public Application {
  public:
    explicit DemoApp(std::string imageDir) : imageDir_(std::move(imageDir)) {}

    bool applicationDidFinishLaunching() override {
        Director& director = Director::shared();
        director.setDesignResolutionSize(320, 480, ResolutionPolicy::FIXED_WIDTH);
        director.setContentScaleFactor(5);
        director.setAnimationInterval(1.0 / 60.0);
        launchedView = director.getView() ? director.getView()->getFrameSize() : Size();
        Size visible = director.getVisibleSize();

        Scene* scene = Scene::create();
        scene->addChild(LayerGradient::create(Color4B(40, 60, 120, 255), Color4B(200, 90, 60, 255)));
        for (int i = 0; i < 5; ++i) {
            Sprite* tile = Sprite::create(imageDir_ + "tile.png");
            tile->setColor(
                Color3B(static_cast<uint8_t>(60 + i * 40), 200, static_cast<uint8_t>(240 - i * 40)));
            tile->setPosition(40.0f + i * 60.0f, visible.height - 80.0f);
            tile->setRotation(i * 12.0f);
            scene->addChild(tile);
        }
        Label* label =
            Label::createWithBMFont("Helvetica_Neue_Bold.fnt", "Numora 2048", TextHAlignment::CENTER);
        label->setPosition(visible.width / 2, visible.height / 2 + 80);
        scene->addChild(label);

        button = ui::Button::create(imageDir_ + "button.png");
        button->setPosition(visible.width / 2, visible.height / 2);
        button->setTouchEnabled(true);
        button->addTouchEventListener([this](Ref*, ui::TouchEventType type) {
            events.push_back(type);
            if (type == ui::TouchEventType::ENDED)
                SoundEngine::shared().playEffect("fx_click.wav", false, 1, 0, 1);
        });
        scene->addChild(button);
        // A resized window: the button stays in the middle of the new visible area.
        NotificationCenter::shared().addObserver(this, Director::kVisibleSizeChanged, [this](Ref*) {
            const Size now = Director::shared().getVisibleSize();
            button->setPosition(now.width / 2, now.height / 2);
        });
        director.runWithScene(scene);
        return true;
    }
    void applicationWillOpenWindow(int, int) override { ++windowsAnnounced; }
    ~DemoApp() override { NotificationCenter::shared().removeAllObservers(this); }
    void applicationDidEnterBackground() override {
        ++backgrounds;
        Director::shared().stopAnimation();
    }
    void applicationWillEnterForeground() override {
        ++foregrounds;
        Director::shared().startAnimation();
    }

    ui::Button* button = nullptr;
    std::vector<ui::TouchEventType> events;
    int backgrounds = 0;
    int foregrounds = 0;
    int windowsAnnounced = 0;
    Size launchedView;

  private:
    std::string imageDir_;
};

void pushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

// Finger positions are fractions of the window, y down.
void pushFinger(Uint32 type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 77;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.pressure = 1;
    SDL_PushEvent(&e);
}

void pushWindowEvent(Uint8 which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    SDL_PushEvent(&e);
}

class SdlPlatformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ImageCodec::install(std::make_unique<SdlImageCodec>());
        Director::shared().reset();
        TextureCache::shared().removeAllTextures();
        savedPaths_ = FileUtils::shared().getAssetSearchPaths();
        FileUtils::shared().setAssetSearchPaths({dir.path(), NUMORA_TEST_ASSETS_DIR});
        // A button image and a tile of our own, so the test needs no generated assets.
        Image button;
        button.width = 400;
        button.height = 150;
        button.pixels.assign(static_cast<std::size_t>(400 * 150 * 4), 255);
        for (std::size_t i = 0; i < button.pixels.size(); i += 4) button.pixels[i + 2] = 40;
        ASSERT_TRUE(ImageCodec::shared().encodePng(button, dir.path() + "button.png"));
        Image tile = button;
        tile.width = tile.height = 200;
        tile.pixels.resize(200 * 200 * 4);
        ASSERT_TRUE(ImageCodec::shared().encodePng(tile, dir.path() + "tile.png"));
        sound = &static_cast<RecordingSoundEngine&>(
            SoundEngine::install(std::make_unique<RecordingSoundEngine>()));
    }
    void TearDown() override {
        SoundEngine::install(nullptr);
        Director::shared().reset();
        TextureCache::shared().removeAllTextures();
        FileUtils::shared().setAssetSearchPaths(savedPaths_);
        Director::shared().setContentScaleFactor(1.0f);
        ImageCodec::install(nullptr);
    }

    testsupport::TempDir dir;
    RecordingSoundEngine* sound = nullptr;

  private:
    std::vector<std::string> savedPaths_;
};

// A window on the display: the demo game and the platform, with the options of a run (the
// recording sound engine stays installed; a frame limit in case a test never closes it). Skipped
// without a display.
class SdlWindowTest : public SdlPlatformTest {
  protected:
    void SetUp() override {
        SdlPlatformTest::SetUp();
        if (!haveDisplay()) GTEST_SKIP() << "no display (run under xvfb-run)";
        options.sound = false;
        options.frameLimit = 400;
    }
    DemoApp app{dir.path()};
    SdlPlatform platform;
    SdlPlatform::Options options;
};

// The window's close box, as the window system sends it.
void pushQuit() {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

TEST_F(SdlPlatformTest, WithoutADisplayItSaysSoAndFails) {
    struct Case {
        const char* what;
        const char* driver;  // null: not set, so SDL picks (and may fall back to a driver with no screen)
    };
    const Case cases[] = {{"a driver that cannot start", "no-such-driver"}, {"no screen at all", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv display("DISPLAY", "");
        ScopedEnv wayland("WAYLAND_DISPLAY", "no-such-wayland-socket");
        ScopedEnv driver("SDL_VIDEODRIVER", c.driver ? c.driver : "");
        if (!c.driver) ::unsetenv("SDL_VIDEODRIVER");
        DemoApp app(dir.path());
        SdlPlatform platform;
        testing::internal::CaptureStderr();
        int status = platform.run(app, SdlPlatform::Options{});
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(status, 0);
        // Libraries below SDL may print their own complaints; ours is one line.
        std::size_t ours = 0, at = 0;
        while ((at = err.find("numora:", at)) != std::string::npos) ++ours, ++at;
        EXPECT_EQ(ours, 1u) << err;
        EXPECT_NE(err.find("numora: no display available"), std::string::npos) << err;
        EXPECT_EQ(app.button, nullptr);  // never launched
    }
}

TEST_F(SdlWindowTest, WindowRunsAScenePressesAButtonAndCaptures) {
    const char* keep = std::getenv("NUMORA_WINDOW_SHOT");
    const std::string shot = keep && *keep ? std::string(keep) : dir.path() + "window.png";
    bool captured = false, captureOk = false;
    int backgroundsSeen = -1, foregroundsSeen = -1;
    long capturedAt = 0;
    std::vector<ui::TouchEventType> beforeFocusLoss;

    options.afterFrame = [&](long frame) {
        // The button sits at the centre of the window (the design width spans it).
        if (frame == 5) pushMouse(SDL_MOUSEBUTTONDOWN, 202, 360);
        if (frame == 8) pushMouse(SDL_MOUSEBUTTONUP, 203, 361);
        // Pressed outside and released outside: no ENDED.
        if (frame == 12) pushMouse(SDL_MOUSEBUTTONDOWN, 20, 20);
        if (frame == 14) pushMouse(SDL_MOUSEBUTTONUP, 20, 20);
        // A finger on the button, lifted inside it.
        if (frame == 16) pushFinger(SDL_FINGERDOWN, 0.5f, 0.5f);
        if (frame == 17) pushFinger(SDL_FINGERMOTION, 0.51f, 0.5f);
        if (frame == 18) pushFinger(SDL_FINGERUP, 0.51f, 0.5f);
        if (frame == 20) {
            Director::shared().captureScreen(shot, [&](bool ok, const std::string&) {
                captured = true;
                captureOk = ok;
                capturedAt = static_cast<long>(Director::shared().getFrameCount());
            });
        }
        if (frame == 30) pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        if (frame == 32) {
            backgroundsSeen = app.backgrounds;
            beforeFocusLoss = app.events;
            pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        }
        if (frame == 34) foregroundsSeen = app.foregrounds;
        if (frame == 40) {
            pushQuit();
        }
    };

    const auto started = SDL_GetTicks();
    int status = platform.run(app, options);
    const auto elapsed = SDL_GetTicks() - started;
    EXPECT_EQ(status, 0);

    EXPECT_EQ(app.launchedView, Size(405, 720));
    using T = ui::TouchEventType;
    EXPECT_EQ(beforeFocusLoss, (std::vector<T>{T::BEGAN, T::ENDED, T::BEGAN, T::MOVED, T::ENDED}));
    ASSERT_EQ(sound->plays().size(), 2u);
    EXPECT_EQ(sound->plays()[0].file, "fx_click.wav");
    EXPECT_TRUE(captured);
    EXPECT_TRUE(captureOk);
    EXPECT_GT(capturedAt, 20);
    EXPECT_EQ(backgroundsSeen, 1);
    EXPECT_EQ(foregroundsSeen, 1);
    // Closing the window sends the game to the background once more, then ends cleanly.
    EXPECT_EQ(app.backgrounds, 2);
    EXPECT_EQ(Director::shared().getRenderTarget(), nullptr);
    // 40 frames at 60 a second take about two thirds of a second; well under the frame limit's 6.7 s.
    EXPECT_GE(elapsed, 500u);
    EXPECT_LT(elapsed, 3000u);

    Image image;
    ASSERT_TRUE(ImageCodec::shared().decode(shot, image));
    EXPECT_EQ(image.width, 405);
    EXPECT_EQ(image.height, 720);
    // The button's yellow at the centre.
    const uint8_t* centre = image.pixelAt(202, 360);
    EXPECT_GT(centre[0], 200);
    EXPECT_GT(centre[1], 200);
    EXPECT_LT(centre[2], 80);
}

// A host that makes the window ahead (the browser, while its stored files load): the game is
// not launched by it, and begin() launches in that same window, the application told once.
TEST_F(SdlWindowTest, APreparedWindowIsTheOneTheGameLaunchesIn) {
    options.windowWidth = 300;
    options.windowHeight = 450;
    ASSERT_TRUE(platform.prepare(app, options));
    EXPECT_EQ(app.windowsAnnounced, 1);
    EXPECT_EQ(app.button, nullptr);  // not launched yet
    ASSERT_NE(Director::shared().getView(), nullptr);
    EXPECT_EQ(Director::shared().getView()->getFrameSize(), Size(300, 450));
    SDL_Window* prepared = SDL_GetWindowFromID(1);
    for (Uint32 id = 1; !prepared && id < 64; ++id) prepared = SDL_GetWindowFromID(id);
    ASSERT_NE(prepared, nullptr);
    const Uint32 preparedId = SDL_GetWindowID(prepared);
    EXPECT_TRUE(platform.prepare(app));  // once made, kept
    EXPECT_EQ(app.windowsAnnounced, 1);

    ASSERT_EQ(platform.begin(app), 0);
    EXPECT_EQ(app.windowsAnnounced, 1);
    EXPECT_NE(app.button, nullptr);
    EXPECT_EQ(app.launchedView, Size(300, 450));
    int windows = 0;
    for (Uint32 id = 1; id < preparedId + 16; ++id) windows += SDL_GetWindowFromID(id) != nullptr;
    EXPECT_EQ(windows, 1);
    EXPECT_NE(SDL_GetWindowFromID(preparedId), nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(platform.runFrame());
    platform.end();
    EXPECT_EQ(Director::shared().getRenderTarget(), nullptr);
    EXPECT_EQ(SDL_GetWindowFromID(preparedId), nullptr);
}

}  // namespace

namespace {

// The window takes any shape: resized to a landscape 800 x 600 it shows the game's 2:3 visible
// area in a centred column, with the bands beside it, and a click lands where a thing is drawn
// once the game has laid itself out again.
TEST_F(SdlWindowTest, AResizedWindowShowsTheGameCentredAndClicksLandWhereItIsDrawn) {
    bool captured = false;
    Image picture;
    int windowW = 0, windowH = 0, minW = 0, minH = 0;
    Uint32 flags = 0;
    std::vector<ui::TouchEventType> events;
    const std::string shot = dir.path() + "resized.png";
    options.afterFrame = [&](long frame) {
        SDL_Window* window = SDL_GetWindowFromID(1);
        if (frame == 2) {
            Director::shared().setBandColors(Color4B(0, 0, 255, 255), Color4B(0, 0, 255, 255));
            flags = SDL_GetWindowFlags(window);
            SDL_GetWindowMinimumSize(window, &minW, &minH);
            SDL_SetWindowSize(window, 800, 600);
        }
        if (frame == 20) SDL_GetWindowSize(window, &windowW, &windowH);
        // The button is at the middle of the picture, which is the middle of the window.
        if (frame == 22) pushMouse(SDL_MOUSEBUTTONDOWN, 400, 300);
        if (frame == 24) pushMouse(SDL_MOUSEBUTTONUP, 400, 300);
        // A click in the band left of the picture reaches nothing.
        if (frame == 26) pushMouse(SDL_MOUSEBUTTONDOWN, 20, 300);
        if (frame == 28) pushMouse(SDL_MOUSEBUTTONUP, 20, 300);
        if (frame == 30)
            Director::shared().captureScreen(shot, [&](bool ok, const std::string&) { captured = ok; });
        if (frame == 40) {
            events = app.events;
            pushQuit();
        }
    };
    EXPECT_EQ(platform.run(app, options), 0);
    EXPECT_NE(flags & SDL_WINDOW_RESIZABLE, 0u);
    EXPECT_EQ(minW, SdlPlatform::kMinimumWidth);
    EXPECT_EQ(minH, SdlPlatform::kMinimumHeight);
    ASSERT_EQ(windowW, 800) << "the window was not resized";
    ASSERT_EQ(windowH, 600);
    using T = ui::TouchEventType;
    EXPECT_EQ(events, (std::vector<T>{T::BEGAN, T::ENDED}));
    ASSERT_TRUE(captured);
    ASSERT_TRUE(ImageCodec::shared().decode(shot, picture));
    ASSERT_EQ(picture.width, 800);
    ASSERT_EQ(picture.height, 600);
    auto at = [&](int x, int y) {
        const uint8_t* p =
            &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * picture.channels];
        return Color4B(p[0], p[1], p[2], 255);
    };
    // 800 x 600 is wider than 2:3: 320 x 480 points in 600 pixels of height, 400 pixels across.
    EXPECT_EQ(Director::shared().getVisibleSize(), Size(320.0f, 480.0f));
    const int column = 400;
    const int left = (800 - column) / 2;
    EXPECT_EQ(at(5, 300), Color4B(0, 0, 255, 255));
    EXPECT_EQ(at(795, 300), Color4B(0, 0, 255, 255));
    EXPECT_EQ(at(left - 3, 590), Color4B(0, 0, 255, 255));
    // Inside the column: the demo's own gradient, never the band's blue.
    EXPECT_NE(at(left + 5, 590), Color4B(0, 0, 255, 255));
    EXPECT_NE(at(800 - left - 5, 10), Color4B(0, 0, 255, 255));
}

}  // namespace

namespace {

void pushKey(Uint32 type, SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

// F11 and Alt+Enter switch full screen and say so (the program keeps the choice); the picture
// follows the screen's size.
TEST_F(SdlWindowTest, FElevenAndAltEnterSwitchFullScreenAndTheGameFillsTheScreen) {
    std::vector<bool> changes;
    options.fullscreenChanged = [&](bool on) { changes.push_back(on); };
    int fullW = 0, fullH = 0;
    Uint32 backFlags = ~0u;
    float fullScale = 0;
    SDL_DisplayMode mode{};
    options.afterFrame = [&](long frame) {
        SDL_Window* window = SDL_GetWindowFromID(1);
        if (frame == 2) {
            SDL_GetDesktopDisplayMode(0, &mode);
            pushKey(SDL_KEYDOWN, SDLK_F11);
        }
        if (frame == 3) pushKey(SDL_KEYUP, SDLK_F11);
        if (frame == 20) {
            SDL_GetWindowSize(window, &fullW, &fullH);
            fullScale = Director::shared().getPointToPixelScale();
            pushKey(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT);
        }
        if (frame == 21) pushKey(SDL_KEYUP, SDLK_RETURN, KMOD_LALT);
        if (frame == 40) {
            backFlags = SDL_GetWindowFlags(window);
            pushQuit();
        }
    };
    EXPECT_EQ(platform.run(app, options), 0);
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    ASSERT_GT(mode.w, 0);
    EXPECT_EQ(fullW, mode.w);
    EXPECT_EQ(fullH, mode.h);
    // The screen's own shape: 320 points across where it is 2:3 or taller, else its height over 480.
    const float fullVisibleHeight =
        std::max(480.0f, 320.0f * static_cast<float>(mode.h) / static_cast<float>(mode.w));
    EXPECT_NEAR(fullScale, std::min(mode.w / 320.0f, mode.h / fullVisibleHeight), 1e-3);
    // Back in a window (its old size is the window manager's to give back).
    EXPECT_EQ(backFlags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP), 0u);
}

void pushText(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof(e.text.text));
    SDL_PushEvent(&e);
}

// Typed text reaches the game only while a field asks for it, and SDL's text input follows.
TEST_F(SdlWindowTest, TextInputIsOnOnlyWhileAFieldAsksAndItsTextReachesTheListener) {
    options.frameLimit = 100;
    std::string typed;
    bool onAtStart = true, onWhenAsked = false, offAfter = true;
    options.afterFrame = [&](long frame) {
        EventDispatcher& events = EventDispatcher::shared();
        if (frame == 2) {
            onAtStart = SDL_IsTextInputActive();
            KeyboardListener* keys = KeyboardListener::create();
            keys->onTextInput = [&typed](const std::string& text) { typed += "[" + text + "]"; };
            events.addEventListenerWithSceneGraphPriority(keys, Director::shared().getRunningScene());
            pushText("no");  // nobody asked: dropped
        }
        if (frame == 4) {
            events.setTextInputActive(true);
            onWhenAsked = SDL_IsTextInputActive();
            pushText("Zo\xc3\xab");
        }
        if (frame == 6) {
            events.setTextInputActive(false);
            offAfter = !SDL_IsTextInputActive();
            pushText("late");
        }
        if (frame == 8) pushQuit();
    };
    EXPECT_EQ(platform.run(app, options), 0);
    EXPECT_FALSE(onAtStart);
    EXPECT_TRUE(onWhenAsked);
    EXPECT_TRUE(offAfter);
    EXPECT_EQ(typed, "[Zo\xc3\xab]");
}

}  // namespace

// The software renderer draws straight into the window, opaque pictures in the window's own
// pixel order: what the window shows is what the offscreen renderer draws, to the pixel, with
// opaque pictures upright, stretched, rotated, tinted and fading over the gradient.
TEST_F(SdlWindowTest, TheSoftwareWindowShowsWhatTheOffscreenRendererDraws) {
    // Opaque, and of many colours, so it is sampled (a picture of one colour is filled).
    Image stripes;
    stripes.width = 120;
    stripes.height = 90;
    for (int y = 0; y < stripes.height; ++y) {
        for (int x = 0; x < stripes.width; ++x) {
            const uint8_t v = static_cast<uint8_t>((x / 6 + y / 9) % 2 ? 230 : 40);
            stripes.pixels.insert(stripes.pixels.end(),
                                  {v, static_cast<uint8_t>(x * 2), static_cast<uint8_t>(y * 2), 255});
        }
    }
    ASSERT_TRUE(ImageCodec::shared().encodePng(stripes, dir.path() + "stripes.png"));
    auto addPictures = [this] {
        Scene* scene = Director::shared().getRunningScene();
        ASSERT_NE(scene, nullptr);
        struct Placed {
            float x, y, scaleX, scaleY, rotation;
            uint8_t opacity;
            Color3B tint;
        };
        const Placed placed[] = {{60, 120, 1.0f, 1.0f, 0, 255, Color3B(255, 255, 255)},
                                 {160, 200, 2.7f, 0.6f, 0, 255, Color3B(255, 255, 255)},
                                 {250, 110, 1.3f, 1.3f, 33, 255, Color3B(90, 200, 255)},
                                 {110, 330, 3.1f, 2.2f, 0, 140, Color3B(255, 255, 255)},
                                 {230, 300, 0.8f, 1.9f, -20, 90, Color3B(255, 120, 40)}};
        for (const Placed& p : placed) {
            Sprite* sprite = Sprite::create(dir.path() + "stripes.png");
            ASSERT_NE(sprite, nullptr);
            sprite->setPosition(p.x, p.y);
            sprite->setScaleX(p.scaleX);
            sprite->setScaleY(p.scaleY);
            sprite->setRotation(p.rotation);
            sprite->setOpacity(p.opacity);
            sprite->setColor(p.tint);
            scene->addChild(sprite);
        }
    };
    const std::string shot = dir.path() + "software.png";
    bool captured = false;
    options.softwareRenderer = true;
    options.frameLimit = 30;
    options.afterFrame = [&](long frame) {
        if (frame == 1) addPictures();
        if (frame == 5)
            Director::shared().captureScreen(shot, [&](bool ok, const std::string&) { captured = ok; });
    };
    ASSERT_EQ(platform.run(app, options), 0);
    ASSERT_TRUE(captured);
    Image window;
    ASSERT_TRUE(ImageCodec::shared().decode(shot, window));

    TextureCache::shared().removeAllTextures();
    Image offscreen;
    {
        OffscreenPlatform headless(405, 720);
        DemoApp again{dir.path()};
        ASSERT_TRUE(headless.launch(again));
        addPictures();
        headless.renderNow();
        offscreen = headless.readImage();
        Director::shared().reset();
    }
    ASSERT_EQ(window.width, offscreen.width);
    ASSERT_EQ(window.height, offscreen.height);
    int differ = 0;
    for (int y = 0; y < window.height; ++y) {
        for (int x = 0; x < window.width; ++x)
            differ += std::memcmp(window.pixelAt(x, y), offscreen.pixelAt(x, y), 3) != 0;
    }
    EXPECT_EQ(differ, 0);
    // Not two blank pictures: the gradient's two ends and a tinted tile differ.
    EXPECT_NE(std::memcmp(offscreen.pixelAt(5, 5), offscreen.pixelAt(5, 714), 3), 0);
}

TEST_F(SdlWindowTest, AStillWindowIsShownOnceAndAgainWhenItsPictureMayBeLost) {
    options.frameLimit = 60;
    std::vector<std::uint64_t> presented;  // after each frame
    std::uint64_t stepped = 0;
    options.afterFrame = [&](long frame) {
        auto* target = dynamic_cast<SdlRenderTarget*>(Director::shared().getRenderTarget());
        presented.push_back(target ? target->presentedFrames() : 0);
        stepped = Director::shared().getFrameCount();
        // Whatever the window system sent at the start has been handled by then.
        if (frame == 30) pushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
        if (frame == 40) {
            SDL_Event reset{};
            reset.type = SDL_RENDER_DEVICE_RESET;
            SDL_PushEvent(&reset);
        }
    };
    ASSERT_EQ(platform.run(app, options), 0);
    ASSERT_EQ(presented.size(), 60u);
    // Every frame was stepped, drawn or not.
    EXPECT_EQ(stepped, 60u);
    EXPECT_GE(presented[0], 1u);
    // Still: nothing new shown; then the exposed window drawn afresh, once, and again once after
    // the renderer lost its buffers.
    EXPECT_EQ(presented[29], presented[20]);
    EXPECT_EQ(presented[30], presented[29] + 1);
    EXPECT_EQ(presented[39], presented[30]);
    EXPECT_EQ(presented[40], presented[39] + 1);
    EXPECT_EQ(presented[59], presented[40]);
}
