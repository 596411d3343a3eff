/*
 * Resets the shared engine objects to one fixed state and swaps in a temporary writable folder.
 * The constructor notes the folders in use, resets, and then points the engine at its own folder;
 * the destructor resets again and puts the noted folders back. resetEngine() itself sets neither
 * folder, so a reset in the middle of a test keeps the current ones.
 */
#include "support/EngineSandbox.h"

#include "bridge/MessageBridge.h"
#include "engine/audio/SoundEngine.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/Random.h"
#include "engine/platform/sdl/SdlImageCodec.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/BitmapFont.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/SettingsStore.h"

namespace testsupport {

EngineSandbox::EngineSandbox(unsigned long long seed)
    : previousWritable_(engine::FileUtils::shared().getWritablePath()),
      previousAssetPaths_(engine::FileUtils::shared().getAssetSearchPaths()) {
    resetEngine(seed);
    // The settings store reloads from the folder in force, so the path has to change first; the
    // reload inside resetEngine() still ran with the old one.
    engine::FileUtils::shared().setWritablePath(dir_.path());
    engine::SettingsStore::shared().reload();
}

EngineSandbox::~EngineSandbox() {
    resetEngine();
    auto& files = engine::FileUtils::shared();
    files.setAtomicWriteHookForTesting(nullptr);
    files.setWriteObserver(nullptr);
    files.setAssetSearchPaths(previousAssetPaths_);
    files.setWritablePath(previousWritable_);
    engine::SettingsStore::shared().reload();
}

void EngineSandbox::resetEngine(unsigned long long seed) {
    auto& director = engine::Director::shared();
    director.reset();  // scene, actions, hooks, listeners, queued input, view; drains the pool
    director.setRenderTarget(nullptr);
    director.setDesignResolutionSize(320.0f, 480.0f, engine::ResolutionPolicy::FIXED_WIDTH);
    director.setContentScaleFactor(1.0f);
    director.setAnimationInterval(1.0 / 60.0);
    numora::MessageBridge::shared().resetForTesting();
    engine::NotificationCenter::shared().removeAllObserversForTesting();
    engine::SoundEngine::install(nullptr);
    // Tests read and write real PNG files: the codec the platform would install.
    engine::ImageCodec::install(std::make_unique<engine::SdlImageCodec>());
    engine::TextureCache::shared().removeAllTextures();
    engine::BitmapFont::purgeCache();
    // Scripted draws left by an earlier test would otherwise be handed out in place of the seeded
    // ones.
    engine::Random::shared().clearScript();
    engine::Random::shared().seed(seed);
    engine::SettingsStore::shared().reload();
    engine::AutoreleasePool::shared().drain();
}

}  // namespace testsupport
