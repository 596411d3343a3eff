#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/platform/Platform.h"

union SDL_Event;
struct SDL_Window;
struct SDL_Renderer;

namespace engine {

class Application;
class SdlRenderTarget;

// The game in a desktop window: an SDL2 window with the GPU renderer, mouse and fingers as
// touches, Escape as the back key, minimise / focus loss as the background hooks, and the frame
// loop at the director's frame interval.
class SdlPlatform : public Platform {
  public:
    struct Options {
        // Window size in screen coordinates; a phone's 9:16 shape by default.
        int windowWidth = 405;
        int windowHeight = 720;
        std::string title = "Numora";
        // The view's name as the application sees it.
        std::string viewName = "Numora";
        // Use SDL's software renderer instead of the GPU one.
        bool softwareRenderer = false;
        // Install the SDL2_mixer sound engine for the run (silent without an audio device).
        bool sound = true;
        // Stop after this many frames (0: run until the window is closed). For scripted runs.
        long frameLimit = 0;
        // The advice that ends the no-display message (the program names its own option).
        std::string noDisplayHint = "run offscreen to play without one";
        // Runs once per frame after the director's frame (scripted runs, demos).
        std::function<void(long frame)> afterFrame;
        // Open full screen (the desktop's own size); F11 and Alt+Enter switch it, and tell
        // `fullscreenChanged` so the choice can be kept for the next start.
        bool fullscreen = false;
        std::function<void(bool fullscreen)> fullscreenChanged;
    };

    SdlPlatform();
    explicit SdlPlatform(const Options& options);
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    // Opens the window, launches the application and runs until the window closes (or the frame
    // limit). 0 on a clean end; non-zero when there is no display or the launch failed, after
    // one line on stderr saying why.
    int run(Application& app, const Options& options);
    using Platform::run;
    // Asks the loop to end after the current frame.
    void quit() override { quitRequested_ = true; }

    // run() in pieces, for a host that owns the frame loop (the browser calls back once per
    // animation frame). begin() opens and launches as run() does (0, or run()'s failure status),
    // with the options given here or to the constructor; runFrame() handles the waiting events
    // and steps one frame, false once the loop should end (closed, quit(), frame limit); end()
    // leaves as run() does. `app` must outlive end().
    int begin(Application& app, const Options& options);
    int begin(Application& app) override { return begin(app, options_); }
    // begin()'s first half, for a host that makes the window apart from the launch (ahead of
    // it, or to tell its own page that no window could be made): the application hears that the
    // window opens, the window and renderer are made (false, after a line on stderr, when they
    // cannot be); a later begin() launches in them.
    bool prepare(Application& app, const Options& options);
    bool prepare(Application& app) { return prepare(app, options_); }
    bool runFrame() override;
    void end() override;
    // Sleeps until the next frame is due at the director's interval (on the event queue while
    // nothing moves).
    void waitForNextFrame() override;
    void setAfterFrame(std::function<void(long frame)> hook) override { options_.afterFrame = std::move(hook); }
    // Nothing moves (in the background, or animation stopped): a loop may sleep on events.
    bool isIdle() const;
    // The host says the game went out of sight or came back (the browser hid the page): the
    // application's background hooks run as for a minimised window. Between begin() and end().
    void sendToBackground();
    void bringToForeground();
    // Full screen on or off (the window's own size again when off). Between begin() and end().
    void setFullscreen(bool on);
    bool isFullscreen() const;

    // Opens a web link with the desktop's own opener (a browser). False when it could not.
    static bool openUrl(const std::string& url);
    // The desktop's clipboard holds `text` (for the player to paste). False without a display.
    static bool setClipboardText(const std::string& text);

    // Smallest window a player can drag it to, in screen coordinates: below it nothing is usable.
    static constexpr int kMinimumWidth = 240;
    static constexpr int kMinimumHeight = 360;

  private:
    bool open(const Options& options);
    void close();
    void handleEvent(const SDL_Event& event, Application& app);
    void enterBackground(Application& app);
    void enterForeground(Application& app);
    Vec2 windowToPoints(float x, float y) const;
    // The output changed size (a resize, full screen, another screen's pixel density).
    void outputResized();
    int touchIdForFinger(long long fingerId);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlRenderTarget> target_;
    Application* app_ = nullptr;  // between begin() and end()
    Options options_;
    long frame_ = 0;
    std::chrono::steady_clock::time_point nextFrame_;
    bool installedSound_ = false;
    bool ownsVideo_ = false;
    bool installedCodec_ = false;
    bool quitRequested_ = false;
    bool inBackground_ = false;
    bool mouseDown_ = false;
    std::map<long long, int> fingers_;
    int nextFingerId_ = 1;       // 0 is the mouse
    int fullscreenKeyDown_ = 0;  // the key that switched full screen, until it is released
};

}  // namespace engine
