#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bridge/MessageBridge.h"
#include "bridge/RecordingReceiver.h"
#include "engine/audio/RecordingSoundEngine.h"
#include "engine/audio/SoundEngine.h"
#include "engine/base/Random.h"
#include "engine/input/EventDispatcher.h"
#include "engine/platform/offscreen/OffscreenPlatform.h"
#include "engine/platform/sdl/SdlRenderTarget.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Application.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "support/EngineSandbox.h"
#include "support/Printers.h"

namespace testsupport {

// Boots an application object the way the program does, but offscreen: a fresh temporary
// writable folder, a fixed seed, the built assets, a recording sound engine and a recording
// native side. Tests step frames, tap and drag at scene points, and read back the node tree, the
// messages sent, the sounds played and the stored settings.
template <typename App>
class AppHarness {
  public:
    explicit AppHarness(uint64_t seed = 1, int width = 540, int height = 960)
        : sandbox_(seed), platform_(width, height, "My Game") {
#ifdef NUMORA_TEST_ASSETS_DIR
        engine::FileUtils::shared().setAssetSearchPaths({NUMORA_TEST_ASSETS_DIR});
#endif
        sounds_ = static_cast<engine::RecordingSoundEngine*>(
            &engine::SoundEngine::install(std::make_unique<engine::RecordingSoundEngine>()));
        numora::MessageBridge::shared().setReceiver(&messages_);
        app_ = std::make_unique<App>();
        launched_ = platform_.launch(*app_);
    }

    // The scene goes first, then the application object; the sandbox resets everything else.
    ~AppHarness() {
        engine::Director::shared().reset();
        app_.reset();
    }

    bool launched() const { return launched_; }
    App& app() { return *app_; }
    engine::OffscreenPlatform& platform() { return platform_; }
    engine::Scene* scene() const { return engine::Director::shared().getRunningScene(); }
    const std::string& dataDir() const { return sandbox_.writablePath(); }

    void step(int frames = 1) { engine::Director::shared().stepFrames(frames); }
    // Runs frames until `seconds` of game time have passed.
    void wait(double seconds) { step(static_cast<int>(seconds * 60.0 + 0.5)); }

    // A touch down and up at a point of the scene, with frames between like a finger.
    void tap(engine::Vec2 point, int holdFrames = 2) {
        auto& input = engine::EventDispatcher::shared();
        input.queueTouch(engine::TouchPhase::BEGAN, 1, point);
        step(holdFrames);
        input.queueTouch(engine::TouchPhase::ENDED, 1, point);
        step();
    }
    void drag(engine::Vec2 from, engine::Vec2 to, int steps = 6) {
        auto& input = engine::EventDispatcher::shared();
        input.queueTouch(engine::TouchPhase::BEGAN, 1, from);
        step();
        for (int i = 1; i <= steps; ++i) {
            input.queueTouch(engine::TouchPhase::MOVED, 1,
                             from + (to - from) * (static_cast<float>(i) / steps));
            step();
        }
        input.queueTouch(engine::TouchPhase::ENDED, 1, to);
        step();
    }

    numora::RecordingReceiver& messages() { return messages_; }
    engine::RecordingSoundEngine& sounds() { return *sounds_; }
    engine::SettingsStore& settings() { return engine::SettingsStore::shared(); }

    // Draws the current scene and returns the colour under a design point.
    engine::Color4B pixelAt(engine::Vec2 point) {
        platform_.renderNow();
        return platform_.readPixelAtPoint(point);
    }

  private:
    EngineSandbox sandbox_;
    engine::OffscreenPlatform platform_;
    numora::RecordingReceiver messages_;
    engine::RecordingSoundEngine* sounds_ = nullptr;
    std::unique_ptr<App> app_;
    bool launched_ = false;
};

}  // namespace testsupport
