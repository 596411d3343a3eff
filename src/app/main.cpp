// The numora program: reads the command line, prepares folders and assets, and runs the
// application in a window or offscreen.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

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
#include "screens/NumoraApplication.h"

namespace {

namespace fs = std::filesystem;

// Asset folders in the order they are searched: the command line, the build tree, an installed
// copy beside the program.
void setUpAssetPaths(const numora::Options& options) {
    auto& files = engine::FileUtils::shared();
    std::vector<std::string> paths;
    if (!options.assetsDir.empty()) paths.push_back(options.assetsDir);
#ifdef NUMORA_BUILD_ASSETS_DIR
    paths.emplace_back(NUMORA_BUILD_ASSETS_DIR);
#endif
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        paths.push_back((exe.parent_path() / "../share/numora/assets").lexically_normal().string());
        paths.push_back((exe.parent_path() / "assets").string());
    }
    files.setAssetSearchPaths(paths);
}

bool setUpWritableDir(const numora::Options& options) {
    auto& files = engine::FileUtils::shared();
    if (!options.dataDir.empty()) files.setWritablePath(options.dataDir);
    std::string dir = files.getWritablePath();
    if (!files.createDirectory(dir)) {
        std::fprintf(stderr, "numora: cannot create the data folder %s\n", dir.c_str());
        return false;
    }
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
    if (script) {
        long frames = 0;
        do {
            stepFrame(nativeSide);
            // Pictures are encoded beside the frame loop; wait for them rather than run on.
            platform.waitForCaptures();
        } while (!script->afterFrame() && ++frames < kScriptFrameLimit);
        if (script->failed() || frames >= kScriptFrameLimit) result = 1;
    } else {
        for (int i = 1; i < options.frames; ++i) stepFrame(nativeSide);
    }
    if (!options.screenshot.empty()) {
        bool done = false;
        director.captureScreen(options.screenshot, [&](bool ok, const std::string& path) {
            done = true;
            if (!ok) {
                std::fprintf(stderr, "numora: could not write the screenshot %s\n", path.c_str());
                result = 1;
            }
        });
        stepFrame(nativeSide);
        platform.waitForCaptures();
        for (int i = 0; i < 10 && !done; ++i) stepFrame(nativeSide);
        if (!done) result = 1;
    } else {
        stepFrame(nativeSide);
    }
    director.reset();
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
        numora::InputScript parsed;
        if (!parsed.parse(text, error)) {
            std::fprintf(stderr, "numora: %s: %s\n", options.script.c_str(), error.c_str());
            return 2;
        }
        script = std::make_unique<numora::ScriptPlayer>(std::move(parsed));
    }

    engine::Log::setEnabled(options.verbose);
    ENGINE_LOG("main", "starting");
    if (options.seed) {
        engine::Random::shared().seed(*options.seed);
    }
    setUpAssetPaths(options);
    if (!setUpWritableDir(options)) return 1;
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
    if (options.headless) {
        int result = runHeadless(app, options, nativeSide, script.get());
        numora::MessageBridge::shared().setReceiver(nullptr);
        return result;
    }

    engine::SdlPlatform platform;
    // Escape on the menu closes the window (the desktop side decides, as the phone's would).
    nativeSide.setQuitHandler([&platform] { platform.quit(); });
    engine::SdlPlatform::Options windowOptions;
    windowOptions.windowWidth = options.windowWidth;
    windowOptions.windowHeight = options.windowHeight;
    windowOptions.viewName = "My Game";
    if (options.framesGiven) windowOptions.frameLimit = options.frames;
    windowOptions.afterFrame = [&nativeSide, &script, &platform](long) {
        nativeSide.pump();
        if (script && script->afterFrame()) platform.quit();
    };
    int result = platform.run(app, windowOptions);
    if (result == 0 && script && script->failed()) result = 1;
    engine::Director::shared().reset();
    numora::MessageBridge::shared().setReceiver(nullptr);
    return result;
}
