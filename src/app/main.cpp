// The numora program: reads the command line, prepares folders and assets, and runs the
// application in a window or offscreen.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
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

// Steps one frame, then lets the desktop native side answer what the frame asked.
void stepFrame(numora::DesktopNativeSide& nativeSide) {
    engine::Director::shared().stepFrame();
    nativeSide.pump();
}

int runHeadless(engine::Application& app, const numora::Options& options,
                numora::DesktopNativeSide& nativeSide) {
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
    for (int i = 1; i < options.frames; ++i) stepFrame(nativeSide);
    int result = 0;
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

    engine::Log::setEnabled(options.verbose);
    ENGINE_LOG("main", "starting");
    if (options.seed) {
        engine::Random::shared().seed(*options.seed);
    }
    setUpAssetPaths(options);
    if (!setUpWritableDir(options)) return 1;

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
        int result = runHeadless(app, options, nativeSide);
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
    windowOptions.afterFrame = [&nativeSide](long) { nativeSide.pump(); };
    int result = platform.run(app, windowOptions);
    engine::Director::shared().reset();
    numora::MessageBridge::shared().setReceiver(nullptr);
    return result;
}
