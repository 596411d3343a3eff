// The numora program: reads the command line, prepares folders and assets, and runs the
// application in a window or offscreen.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/AssetFolders.h"
#include "app/CommandLine.h"
#include "app/InputScript.h"
#include "app/ScriptPlayer.h"
#include "bridge/DesktopNativeSide.h"
#include "bridge/MessageBridge.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/platform/offscreen/OffscreenPlatform.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/platform/sdl/SdlRenderTarget.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/FolderLock.h"
#include "screens/NumoraApplication.h"

#ifndef NUMORA_BUILD_ASSETS_DIR
#define NUMORA_BUILD_ASSETS_DIR ""
#endif

namespace {

namespace fs = std::filesystem;

// Every asset folder holds the font; a folder without it is not one.
constexpr const char* kAssetMarker = "Helvetica_Neue_Bold.fnt";

bool setUpAssetPaths(const numora::Options& options) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    numora::AssetFolders folders =
        numora::findAssetFolders(options.assetsDir, NUMORA_BUILD_ASSETS_DIR,
                                 ec ? std::string() : exe.parent_path().string(), kAssetMarker);
    if (!folders.error.empty()) {
        std::fprintf(stderr, "numora: %s\n", folders.error.c_str());
        return false;
    }
    engine::FileUtils::shared().setAssetSearchPaths(folders.searched);
    for (const auto& folder : folders.searched) ENGINE_LOG("main", "asset folder %s", folder.c_str());
    return true;
}

// The data folder must be ours alone, and ours for as long as the program runs: a second copy
// writing the same saved game and settings would undo the first one's saves.
bool setUpWritableDir(const numora::Options& options, engine::FolderLock& lock) {
    auto& files = engine::FileUtils::shared();
    if (!options.dataDir.empty()) files.setWritablePath(options.dataDir);
    std::string dir = files.getWritablePath();
    if (!files.createDirectory(dir)) {
        std::fprintf(stderr, "numora: cannot create the data folder %s\n", dir.c_str());
        return false;
    }
    std::string why;
    if (!files.isPrivateDirectory(dir, &why)) {
        std::fprintf(stderr, "numora: refusing the data folder %s: %s\n", dir.c_str(), why.c_str());
        return false;
    }
    switch (lock.lock(dir)) {
        case engine::FolderLock::Result::LOCKED:
            break;
        case engine::FolderLock::Result::HELD:
            std::fprintf(stderr, "numora: the game is already running with the data folder %s\n",
                         dir.c_str());
            return false;
        case engine::FolderLock::Result::FAILED:
            std::fprintf(stderr, "numora: cannot lock the data folder %s\n", dir.c_str());
            return false;
    }
    // Nobody else writes here now, so a temporary file left in the folder is a killed write's.
    files.removeStaleTemporaries(dir);
    ENGINE_LOG("main", "data folder %s", dir.c_str());
    return true;
}

bool readTextFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Steps one frame, then lets the desktop native side answer what the frame asked.
void stepFrame(numora::DesktopNativeSide& nativeSide) {
    engine::Director::shared().stepFrame();
    nativeSide.pump();
}

// A script runs for as long as it needs, up to an hour of game time.
constexpr long kScriptFrameLimit = 60L * 3600L;

int runHeadless(engine::Application& app, const numora::Options& options,
                numora::DesktopNativeSide& nativeSide, numora::ScriptPlayer* script) {
    engine::OffscreenPlatform platform(options.windowWidth, options.windowHeight, "My Game");
    if (!platform.isReady()) {
        std::fprintf(stderr, "numora: cannot create the offscreen surface\n");
        return 1;
    }
    if (!platform.launch(app)) {
        std::fprintf(stderr, "numora: the game failed to start\n");
        return 1;
    }
    auto& director = engine::Director::shared();
    int result = 0;
    bool captured = false;
    auto requestCapture = [&] {
        director.captureScreen(options.screenshot, [&](bool ok, const std::string&) { captured = ok; });
    };
    if (script) {
        long frames = 0;
        do {
            stepFrame(nativeSide);
            // Pictures are encoded beside the frame loop; wait for them rather than run on.
            platform.waitForCaptures();
        } while (!script->afterFrame() && ++frames < kScriptFrameLimit);
        if (script->failed() || frames >= kScriptFrameLimit) result = 1;
        if (!options.screenshot.empty()) {
            requestCapture();
            stepFrame(nativeSide);
        }
    } else {
        for (int frame = 1; frame <= options.frames; ++frame) {
            // The last frame draws the picture.
            if (frame == options.frames && !options.screenshot.empty()) requestCapture();
            stepFrame(nativeSide);
        }
    }
    if (!options.screenshot.empty()) {
        // Its file is finished here, without running more frames.
        platform.waitForCaptures();
        platform.target()->finishPendingCaptures();
        if (!captured) {
            std::fprintf(stderr, "numora: could not write the screenshot %s\n", options.screenshot.c_str());
            result = 1;
        }
    }
    ENGINE_LOG("main", "ran %llu frames", static_cast<unsigned long long>(director.getFrameCount()));
    director.reset();
    return result;
}

int runInWindow(engine::Application& app, const numora::Options& options,
                numora::DesktopNativeSide& nativeSide, numora::ScriptPlayer* script) {
    engine::SdlPlatform platform;
    // Escape on the menu closes the window (the desktop side decides, as the phone's would).
    nativeSide.setQuitHandler([&platform] { platform.quit(); });
    engine::SdlPlatform::Options windowOptions;
    windowOptions.windowWidth = options.windowWidth;
    windowOptions.windowHeight = options.windowHeight;
    windowOptions.viewName = "My Game";
    windowOptions.noDisplayHint = "use --headless to run without one";
    if (options.framesGiven) windowOptions.frameLimit = options.frames;
    unsigned long long frames = 0;
    windowOptions.afterFrame = [&nativeSide, &frames, script, &platform](long) {
        nativeSide.pump();
        frames = engine::Director::shared().getFrameCount();
        if (script && script->afterFrame()) platform.quit();
    };
    int result = platform.run(app, windowOptions);
    if (result == 0 && script && script->failed()) result = 1;
    nativeSide.setQuitHandler(nullptr);  // the platform goes with this function
    engine::Director::shared().reset();
    ENGINE_LOG("main", "ran %llu frames", frames);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    numora::ParseResult parsed = numora::parseCommandLine(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "numora: %s\n%s", parsed.error.c_str(), numora::usageText("numora").c_str());
        return 2;
    }
    const numora::Options& options = parsed.options;
    if (options.help) {
        std::fputs(numora::usageText("numora").c_str(), stdout);
        return 0;
    }

    // A scripted run: read it before anything starts, so a mistake in it costs nothing.
    std::unique_ptr<numora::ScriptPlayer> script;
    if (!options.script.empty()) {
        std::string text, error;
        if (!readTextFile(options.script, text)) {
            std::fprintf(stderr, "numora: cannot read the script %s\n", options.script.c_str());
            return 2;
        }
        numora::InputScript parsedScript;
        if (!parsedScript.parse(text, error)) {
            std::fprintf(stderr, "numora: %s: %s\n", options.script.c_str(), error.c_str());
            return 2;
        }
        script = std::make_unique<numora::ScriptPlayer>(std::move(parsedScript));
    }

    engine::Log::setEnabled(options.verbose);
    ENGINE_LOG("main", "starting");
    if (options.seed) {
        engine::Random::shared().seed(*options.seed);
    }
    if (!setUpAssetPaths(options)) return 1;
    engine::FolderLock dataLock;
    if (!setUpWritableDir(options, dataLock)) return 1;
    if (script) script->prepare();

    // The desktop stands in for the phone's native side: it records every message and answers
    // the requests that expect a reply.
    numora::DesktopNativeSide nativeSide;
    if (!options.bridgeLog.empty() && !nativeSide.openLog(options.bridgeLog)) {
        std::fprintf(stderr, "numora: cannot open the bridge log %s\n", options.bridgeLog.c_str());
        return 1;
    }
    numora::MessageBridge::shared().setReceiver(&nativeSide);

    std::unique_ptr<numora::NumoraApplication> game = numora::NumoraApplication::nativeStart();
    numora::NumoraApplication& app = *game;
    int result = options.headless ? runHeadless(app, options, nativeSide, script.get())
                                  : runInWindow(app, options, nativeSide, script.get());
    numora::MessageBridge::shared().setReceiver(nullptr);
    if (!options.bridgeLog.empty() && !nativeSide.closeLog()) {
        std::fprintf(stderr, "numora: could not write the bridge log %s\n", options.bridgeLog.c_str());
        if (result == 0) result = 1;
    }
    return result;
}
