#include "engine/platform/sdl/SdlPlatform.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#include <unistd.h>
#endif

#include "engine/audio/SoundEngine.h"
#include "engine/base/Log.h"
#include "engine/scene/input/EventDispatcher.h"
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/platform/sdl/SdlRenderTarget.h"
#include "engine/platform/sdl/SdlSoundEngine.h"
#include "engine/platform/sdl/SdlThreads.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Application.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/View.h"

namespace engine {

namespace {
constexpr const char* kTag = "window";
// The window's size when the options leave it open: 9:16.
constexpr int kDefaultWidth = 405;
constexpr int kDefaultHeight = 720;
#ifndef __EMSCRIPTEN__
// Xlib ends the process by itself when the X server goes away, with its own line that names
// neither the program nor what it lost. Ours says so and exits with the failure status. The
// handler must not return (Xlib would exit anyway) and nothing may touch the display again, so
// it writes straight to stderr and leaves without running exit handlers.
int onDisplayLost(void* /*display*/) {
    static const char kLine[] = "numora: lost the display (the X server closed the connection)\n";
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
    std::_Exit(1);
}

// SDL loads Xlib itself (at run time), so the handler is set in the copy it loaded.
void sayWhenTheDisplayIsLost() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return;
    using IoErrorHandler = int (*)(void*);
    using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
    if (auto set = reinterpret_cast<SetIoErrorHandler>(::dlsym(xlib, "XSetIOErrorHandler")))
        set(onDisplayLost);
    ::dlclose(xlib);  // only the reference taken here: SDL keeps its own
}
#else
void sayWhenTheDisplayIsLost() {}
#endif

// Window events after which what the window shows can no longer be trusted.
bool repaintsAfter(Uint8 windowEvent) {
    switch (windowEvent) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            return true;
        default:
            return false;
    }
}
}  // namespace

SdlPlatform::SdlPlatform() = default;
SdlPlatform::SdlPlatform(const Options& options) : options_(options) {}
SdlPlatform::~SdlPlatform() { close(); }

// [SECTION] Window and renderer

bool SdlPlatform::open(const Options& options) {
    prepareSdlForThreads();
    // Touches come as fingers and clicks as the mouse; neither should pose as the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The loop paces itself; waiting for vertical sync on top would halve the rate on some drivers.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "numora: no display available (%s); %s\n", SDL_GetError(),
                     options.noDisplayHint.c_str());
        return false;
    }
    ownsVideo_ = true;
    // With no X11 or Wayland screen SDL quietly falls back to a driver that draws nowhere; a
    // window nobody can see or close is worse than saying so. Asked for by name, it is allowed.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(asked && *asked)) {
        std::fprintf(stderr, "numora: no display available (only SDL's \"%s\" video driver works); %s\n",
                     driver, options.noDisplayHint.c_str());
        return false;
    }

    sayWhenTheDisplayIsLost();

    int w = options.windowWidth > 0 ? options.windowWidth : kDefaultWidth;
    int h = options.windowHeight > 0 ? options.windowHeight : kDefaultHeight;
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
#ifndef __EMSCRIPTEN__
    // Any shape the player gives it (the picture keeps its own, centred); in the browser the page
    // sizes the canvas, and a resizable window would have SDL size it too.
    flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
#else
    // The browser's renderer is always WebGL's: made for GL at once, the window is not made a
    // second time when the renderer asks for GL (SDL would recreate it, its canvas handlers too).
    flags |= SDL_WINDOW_OPENGL;
#endif
    window_ =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) {
        std::fprintf(stderr, "numora: cannot open a window (%s)\n", SDL_GetError());
        return false;
    }
#ifndef __EMSCRIPTEN__
    SDL_SetWindowMinimumSize(window_, kMinimumWidth, kMinimumHeight);
#endif
    // Text events only while a field is being edited (SDL starts them with the window on a desktop).
    SDL_StopTextInput();
    EventDispatcher::shared().setTextInputHandler([](bool active) {
        if (active)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    });
    // SDL's software renderer draws into the window's surface, which SDL would show through a
    // GL texture of its own by default: a second copy of every frame, and a GL context's memory,
    // for nothing. Shown directly it is cheaper, unless the user asked otherwise.
    const char* renderDriver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (options.softwareRenderer || (renderDriver && SDL_strcasecmp(renderDriver, "software") == 0))
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    if (!options.softwareRenderer) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) {
        if (!options.softwareRenderer)
            ENGINE_LOG(kTag, "no GPU renderer (%s); drawing in software", SDL_GetError());
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) {
        std::fprintf(stderr, "numora: cannot draw in the window (%s)\n", SDL_GetError());
        return false;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) == 0) ENGINE_LOG(kTag, "renderer: %s", info.name);

    target_ = std::make_unique<SdlRenderTarget>(renderer_, SdlRenderTarget::Mode::EVERY_FRAME);
    int pw = w, ph = h;
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
    Director& director = Director::shared();
    director.setView(View::create(options.viewName, Size(static_cast<float>(pw), static_cast<float>(ph))));
    director.setRenderTarget(target_.get());
    return true;
}

void SdlPlatform::close() {
    EventDispatcher::shared().setTextInputHandler(nullptr);
    Director& director = Director::shared();
    if (target_ && director.getRenderTarget() == target_.get()) director.setRenderTarget(nullptr);
    target_.reset();
    // After the target: its capture queue used the codec; and nothing may still be decoding.
    TextureCache::shared().cancelPrefetch();
    if (installedCodec_) ImageCodec::install(nullptr);
    installedCodec_ = false;
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ownsVideo_ = false;
}

// [SECTION] Frame loop

int SdlPlatform::run(Application& app, const Options& options) {
    options_ = options;
    return run(app);
}

void SdlPlatform::waitForNextFrame() {
    using Clock = std::chrono::steady_clock;
    if (isIdle()) {
        // Nothing moves: sleep on the event queue instead of spinning.
        SDL_WaitEventTimeout(nullptr, 100);
        nextFrame_ = Clock::now();
        return;
    }
    // Logic steps a fixed interval each frame, whatever the wall clock did; the loop only paces
    // frames to that interval.
    const double interval = Director::shared().getAnimationInterval();
    nextFrame_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval));
    auto now = Clock::now();
    // Far behind (a stall, a debugger): start afresh rather than rush through missed frames.
    if (now - nextFrame_ > std::chrono::milliseconds(250)) nextFrame_ = now;
    std::this_thread::sleep_until(nextFrame_);
}

bool SdlPlatform::prepare(Application& app, const Options& options) {
    if (&options != &options_) options_ = options;
    if (window_) return true;
    // Images are read with SDL2_image unless the caller installed a codec of its own; installed
    // first, so the game can decode while the window is made.
    if (!ImageCodec::isInstalled()) {
        ImageCodec::install(std::make_unique<SdlImageCodec>());
        installedCodec_ = true;
    }
    app.applicationWillOpenWindow(options_.windowWidth > 0 ? options_.windowWidth : kDefaultWidth,
                                  options_.windowHeight > 0 ? options_.windowHeight : kDefaultHeight);
    if (!open(options_)) {
        close();
        return false;
    }
    installedSound_ = options_.sound;
    // Its device opens once the first screen is up (runFrame), not before the first picture.
    if (installedSound_)
        SoundEngine::install(std::make_unique<SdlSoundEngine>(SdlSoundEngine::kDefaultChannels,
                                                              SdlSoundEngine::Opening::ON_FIRST_USE));
    return true;
}

int SdlPlatform::begin(Application& app, const Options& options) {
    quitRequested_ = false;
    frame_ = 0;
    if (&options != &options_) options_ = options;
    if (!prepare(app, options_)) return 1;

    app.initContextAttributes();
    if (!app.applicationDidFinishLaunching()) {
        std::fprintf(stderr, "numora: the game did not start\n");
        Director::shared().reset();
        if (installedSound_) SoundEngine::install(nullptr);
        installedSound_ = false;
        close();
        return 1;
    }
    app_ = &app;
    nextFrame_ = std::chrono::steady_clock::now();
    return 0;
}

bool SdlPlatform::runFrame() {
    if (!app_ || quitRequested_) return false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(event, *app_);
    if (quitRequested_) return false;

    Director& director = Director::shared();
    director.mainLoop(director.getAnimationInterval());
    ++frame_;
    if (frame_ == SdlSoundEngine::kOpenAfterFrames && installedSound_) {
        if (auto* sound = dynamic_cast<SdlSoundEngine*>(&SoundEngine::shared())) sound->openDevice();
    }
    if (options_.afterFrame) options_.afterFrame(frame_);
    return !(options_.frameLimit > 0 && frame_ >= options_.frameLimit) && !quitRequested_;
}

void SdlPlatform::setFullscreen(bool on) {
#ifdef __EMSCRIPTEN__
    (void)on;  // the browser's own keys and menus own full screen on a page
#else
    if (!window_ || on == isFullscreen()) return;
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        ENGINE_WARN(kTag, "cannot switch full screen %s: %s", on ? "on" : "off", SDL_GetError());
        return;
    }
    ENGINE_LOG(kTag, "full screen %s", on ? "on" : "off");
    outputResized();
    if (options_.fullscreenChanged) options_.fullscreenChanged(on);
#endif
}

bool SdlPlatform::openUrl(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0) {
        ENGINE_LOG(kTag, "cannot open %s: %s", url.c_str(), SDL_GetError());
        return false;
    }
    return true;
}

bool SdlPlatform::setClipboardText(const std::string& text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    if (SDL_SetClipboardText(text.c_str()) != 0) {
        ENGINE_WARN(kTag, "cannot put the text on the clipboard: %s", SDL_GetError());
        return false;
    }
    return true;
}

bool SdlPlatform::isFullscreen() const {
    return window_ &&
           (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

void SdlPlatform::outputResized() {
    if (!renderer_) return;
    int pw = 0, ph = 0;
    if (SDL_GetRendererOutputSize(renderer_, &pw, &ph) != 0 || pw <= 0 || ph <= 0) return;
    Director& director = Director::shared();
    // The view keeps the output's size; the visible area follows the new shape and the screens lay
    // themselves out again for it.
    if (View* view = director.getView())
        view->setFrameSize(Size(static_cast<float>(pw), static_cast<float>(ph)));
    director.outputResized();
    ENGINE_LOG(kTag, "output %dx%d pixels", pw, ph);
}

void SdlPlatform::sendToBackground() {
    if (!app_) return;
    // What the host delivered before it hid the game comes first: a release already in SDL's
    // queue is a release, not a touch cut short.
    SDL_Event event;
    while (!inBackground_ && SDL_PollEvent(&event)) handleEvent(event, *app_);
    enterBackground(*app_);
}

void SdlPlatform::bringToForeground() {
    if (app_) enterForeground(*app_);
}

bool SdlPlatform::isIdle() const { return inBackground_ || !Director::shared().isAnimating(); }

void SdlPlatform::end() {
    if (!app_) return;
    // Leaving is like the phone sending the app away: the game gets its background hook first.
    if (!inBackground_ && !Director::shared().getOverlay()) app_->applicationDidEnterBackground();
    target_->waitForCaptures();
    Director::shared().reset();
    if (installedSound_) SoundEngine::install(nullptr);
    installedSound_ = false;
    app_ = nullptr;
    close();
}

// [SECTION] Events

Vec2 SdlPlatform::windowToPoints(float x, float y) const {
    // Events come in the window's coordinates; on a high-density screen the output has more
    // pixels than those, and the picture is placed on the pixels.
    int w = 1, h = 1, pw = 1, ph = 1;
    SDL_GetWindowSize(window_, &w, &h);
    if (!renderer_ || SDL_GetRendererOutputSize(renderer_, &pw, &ph) != 0) {
        pw = w;
        ph = h;
    }
    const ScreenFit fit = Director::shared().getScreenFit();
    return fit.pixelToPoint(Vec2(x * static_cast<float>(pw) / static_cast<float>(w > 0 ? w : 1),
                                 y * static_cast<float>(ph) / static_cast<float>(h > 0 ? h : 1)));
}

int SdlPlatform::touchIdForFinger(long long fingerId) {
    auto it = fingers_.find(fingerId);
    if (it != fingers_.end()) return it->second;
    int id = nextFingerId_++;
    fingers_[fingerId] = id;
    return id;
}

void SdlPlatform::enterBackground(Application& app) {
    if (inBackground_) return;
    inBackground_ = true;
    // Input that arrived before leaving reaches the game before its background hook (a merge
    // released just before the switch completes when the game comes back).
    EventDispatcher& dispatcher = EventDispatcher::shared();
    if (Scene* scene = Director::shared().getRunningScene(); scene && dispatcher.hasQueuedEvents())
        dispatcher.dispatchQueued(scene);
    // A touch in progress will never see its release.
    if (mouseDown_) dispatcher.queueTouch(TouchPhase::CANCELLED, 0, Vec2());
    for (auto& [finger, id] : fingers_) dispatcher.queueTouch(TouchPhase::CANCELLED, id, Vec2());
    mouseDown_ = false;
    fingers_.clear();
    // Under an overlay the game is in the background already, and comes back when it closes.
    if (Director::shared().getOverlay()) return;
    app.applicationDidEnterBackground();
}

void SdlPlatform::enterForeground(Application& app) {
    if (!inBackground_) return;
    inBackground_ = false;
    // What was on show while away may be gone (a browser tab, a compositor that dropped it).
    if (target_) target_->drawNextFrame();
    if (Director::shared().getOverlay()) return;
    app.applicationWillEnterForeground();
}

void SdlPlatform::handleEvent(const SDL_Event& event, Application& app) {
    EventDispatcher& dispatcher = EventDispatcher::shared();
    switch (event.type) {
        case SDL_QUIT:
            quitRequested_ = true;
            break;
        case SDL_KEYDOWN:
            // The desktop's full-screen keys: F11, and Alt+Enter. Never the game's: they are not
            // the back key, and the game hears only released keys.
            if (!event.key.repeat &&
                (event.key.keysym.sym == SDLK_F11 ||
                 ((event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) &&
                  (event.key.keysym.mod & KMOD_ALT)))) {
                setFullscreen(!isFullscreen());
                fullscreenKeyDown_ = event.key.keysym.sym;
            }
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    enterBackground(app);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    enterForeground(app);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    outputResized();
                    break;
                default:
                    break;
            }
            // A still scene is not redrawn; the window's own picture may have been lost meanwhile.
            if (target_ && repaintsAfter(event.window.event)) target_->drawNextFrame();
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button != SDL_BUTTON_LEFT || event.button.which == SDL_TOUCH_MOUSEID) break;
            if (mouseDown_) break;
            mouseDown_ = true;
            dispatcher.queueTouch(TouchPhase::BEGAN, 0, windowToPoints(event.button.x, event.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (!mouseDown_ || event.motion.which == SDL_TOUCH_MOUSEID) break;
            dispatcher.queueTouch(TouchPhase::MOVED, 0, windowToPoints(event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT || event.button.which == SDL_TOUCH_MOUSEID) break;
            if (!mouseDown_) break;
            mouseDown_ = false;
            dispatcher.queueTouch(TouchPhase::ENDED, 0, windowToPoints(event.button.x, event.button.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions are fractions of the window.
            int w = 1, h = 1;
            SDL_GetWindowSize(window_, &w, &h);
            Vec2 at = windowToPoints(event.tfinger.x * static_cast<float>(w),
                                     event.tfinger.y * static_cast<float>(h));
            long long finger = static_cast<long long>(event.tfinger.fingerId);
            if (event.type == SDL_FINGERDOWN) {
                dispatcher.queueTouch(TouchPhase::BEGAN, touchIdForFinger(finger), at);
            } else if (fingers_.count(finger)) {
                int id = fingers_[finger];
                if (event.type == SDL_FINGERUP) {
                    fingers_.erase(finger);
                    dispatcher.queueTouch(TouchPhase::ENDED, id, at);
                } else {
                    dispatcher.queueTouch(TouchPhase::MOVED, id, at);
                }
            }
            break;
        }
        case SDL_TEXTINPUT:
            dispatcher.queueTextInput(event.text.text);
            break;
        case SDL_KEYUP:
            if (event.key.repeat) break;
            if (fullscreenKeyDown_ != 0 && event.key.keysym.sym == fullscreenKeyDown_) {
                fullscreenKeyDown_ = 0;
                break;
            }
            switch (event.key.keysym.sym) {
                case SDLK_ESCAPE:
                case SDLK_AC_BACK:
                    ENGINE_LOG(kTag, "back key released");
                    dispatcher.queueKeyReleased(KeyCode::BACK);
                    break;
                case SDLK_BACKSPACE:
                    ENGINE_LOG(kTag, "backspace released");
                    dispatcher.queueKeyReleased(KeyCode::BACKSPACE);
                    break;
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    dispatcher.queueKeyReleased(KeyCode::ENTER);
                    break;
                case SDLK_SPACE:
                    dispatcher.queueKeyReleased(KeyCode::SPACE);
                    break;
                default:
                    dispatcher.queueKeyReleased(KeyCode::OTHER);
                    break;
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            enterBackground(app);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            enterForeground(app);
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            // The picture on show went with the renderer's buffers.
            if (target_) target_->drawNextFrame();
            break;
        default:
            break;
    }
}

}  // namespace engine
