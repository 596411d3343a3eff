#include "app/ProgramRun.h"

#include <cstdio>
#include <random>
#include <thread>
#include <utility>

#include "app/DataFolder.h"
#include "app/RecordingFile.h"
#include "app/ScratchFolder.h"
#include "app/StopSignals.h"
#include "bot/AutoPlayer.h"
#include "bridge/DesktopNativeSide.h"
#include "drive/FrameDriver.h"
#include "drive/FrameLoop.h"
#include "drive/GameSession.h"
#include "drive/InputScript.h"
#include "drive/RunRecorder.h"
#include "drive/ScriptPlayer.h"
#include "drive/TerminalText.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/platform/offscreen/OffscreenPlatform.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/platform/sdl/SdlSoundEngine.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/FolderLock.h"
#include "engine/storage/SettingsStore.h"
#include "scores/client/HttplibTransport.h"
#include "scores/client/RankedPlay.h"
#include "scores/client/WorldLeaderboard.h"
#include "soak/Soak.h"

namespace numora {

namespace {

// Stored setting: the window was full screen when the player last left it.
constexpr const char* kFullscreenKey = "window_fullscreen";
// A script runs for as long as it needs, up to an hour of game time.
constexpr uint64_t kScriptFrameLimit = 60ull * 3600ull;

// The world leaderboard's game, kept as the recorder sees it.
class RankedDriver : public FrameDriver {
  public:
    RankedDriver(scores::RankedPlay& ranked, RunRecorder& recorder) : ranked_(ranked), recorder_(recorder) {}
    void afterFrame(uint64_t frame) override { ranked_.afterFrame(recorder_.recording(), frame); }

  private:
    scores::RankedPlay& ranked_;
    RunRecorder& recorder_;
};

// The window's audio device opens once the first screen has been up a moment (or at the first
// sound): a sound server may take a tenth of a second to answer, and the first picture need not
// wait for it.
class SoundDeviceOpener : public FrameDriver {
  public:
    explicit SoundDeviceOpener(engine::SdlSoundEngine& speaker) : speaker_(speaker) {}
    void afterFrame(uint64_t frame) override {
        if (frame >= static_cast<uint64_t>(engine::SdlSoundEngine::kOpenAfterFrames)) speaker_.openDevice();
    }

  private:
    engine::SdlSoundEngine& speaker_;
};

// The leaderboard overlay shows the world board when a scores server is configured, this
// computer's board (with a note) when it does not answer.
std::unique_ptr<scores::WorldLeaderboard> worldBoardFor(const std::string& url, bool headless,
                                                        DesktopNativeSide& side) {
    if (url.empty()) return nullptr;
    auto world = std::make_unique<scores::WorldLeaderboard>(
        scores::HttplibTransport::forOverlay(url, headless), engine::FileUtils::shared().getWritablePath(),
        [&side](int board) { return side.localTable(board); });
    side.setLeaderboardSource(world.get());
    return world;
}

}  // namespace

ProgramRun::ProgramRun(Options options, std::string builtInAssets, std::string version)
    : options_(std::move(options)), builtInAssets_(std::move(builtInAssets)), version_(std::move(version)) {}

ProgramRun::~ProgramRun() = default;

int ProgramRun::readInputs() {
    // Read before anything starts, so a mistake in them costs nothing.
    if (!options_.script.empty()) {
        std::string error;
        InputScript parsedScript;
        if (!parsedScript.load(options_.script, error)) {
            std::fprintf(stderr, "numora: %s\n", error.c_str());
            return 2;
        }
        script_ = std::make_unique<ScriptPlayer>(std::move(parsedScript));
    }
    if (!options_.replay.empty()) {
        std::string text, error;
        replay_.emplace();
        endsBySignal_ = false;
        if (!readRecordingFile(options_.replay, text, error)) {
            std::fprintf(stderr, "numora: cannot read the recording %s: %s\n", options_.replay.c_str(),
                         error.c_str());
            return 2;
        }
        if (!replay_->parse(text, error)) {
            std::fprintf(stderr, "numora: %s: %s\n", options_.replay.c_str(), error.c_str());
            return 2;
        }
        options_.windowWidth = replay_->windowWidth;
        options_.windowHeight = replay_->windowHeight;
    }
    return 0;
}

int ProgramRun::run() {
    if (int status = readInputs(); status != 0) return status;

    engine::Log::setEnabled(options_.verbose);
    ENGINE_LOG("main", "starting");
    if (!setUpAssetPaths(options_, builtInAssets_)) return 1;
    const bool soaking = options_.games > 0;
    // Scratch folders of runs that crashed; a live run holds its folder's lock. Swept beside the
    // start, not before it: /dev/shm and the temporary folder are shared with every other program,
    // and reading one that holds thousands of entries took longer than opening the window.
    std::jthread sweep([] {
        for (const std::string& parent : ScratchFolder::parents()) ScratchFolder::removeStale(parent);
    });
    ScratchFolder scratch;
    // So does a script: its board and settings lines would replace the player's saved game and records.
    if ((replay_ || soaking || script_) && options_.dataDir.empty()) {
        if (!scratch.make()) {
            std::fprintf(stderr, "numora: cannot make a temporary data folder\n");
            return 1;
        }
        options_.dataDir = scratch.path();
    }
    engine::FolderLock dataLock;
    if (!setUpWritableDir(options_, dataLock)) return 1;
    if (replay_) {
        std::string found;
        if (holdsPlayersFiles(engine::FileUtils::shared().getWritablePath(), found)) {
            std::fprintf(stderr,
                         "numora: --replay writes the recording's files into its data folder, and %s already "
                         "holds %s: give it a new or empty folder, or leave out --data-dir\n",
                         engine::FileUtils::shared().getWritablePath().c_str(),
                         quotedForTerminal(found).c_str());
            return 2;
        }
    }

    // A recorded or bot-played run needs a seed it can name; the player's own games take the OS's.
    if (replay_) {
        seed_ = replay_->seed;
    } else if (options_.seed) {
        seed_ = *options_.seed;
    } else {
        seed_ = (static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
    }
    // With a scores server, a new game is a ranked one: the server deals its seed, and its record
    // is kept as it is played. Replays, scripts and soaks are never ranked.
    scoresUrl_ = !options_.scoresUrl.empty()
                     ? options_.scoresUrl
                     : engine::SettingsStore::shared().getStringForKey("numora_scores_url");
    if (!scoresUrl_.empty() && !replay_ && !soaking && !script_) {
        ranked_ = std::make_unique<scores::RankedPlay>(
            scoresUrl_, engine::FileUtils::shared().getWritablePath(), options_.headless);
        if (auto rankedSeed = ranked_->begin(seed_)) seed_ = *rankedSeed;
    }
    wantRecorder_ = !options_.record.empty() || replay_ || (ranked_ && ranked_->ranked());
    engine::Random::shared().seed(seed_);

    if (soaking) return soak(seed_);

    if (script_) script_->prepare();
    if (replay_) {
        std::string error;
        if (!restoreDataFiles(*replay_, error)) {
            std::fprintf(stderr, "numora: %s\n", error.c_str());
            return 1;
        }
        for (const InputEvent& e : replay_->events) replayFeed_.add(e);
    }
    if (options_.autoplay) {
        bot_ = std::make_unique<AutoPlayer>(
            options_.headless || options_.fastBot ? AutoPlayer::soakPace() : AutoPlayer::demoPace(), !options_.headless);
    }
    if (!options_.record.empty() || ranked_) captureDataFiles(start_);
    if (ranked_) ranked_->setHeader(version_, options_.windowWidth, options_.windowHeight, start_.files);

    // From here a stop signal ends the run at the next frame, as the end of it would.
    StopSignals::setPolled(true);
    if (!options_.headless) endsBySignal_ = false;
    return conclude(play());
}

int ProgramRun::soak(uint64_t seed) {
    SoakOptions soakOptions;
    soakOptions.games = options_.games;
    soakOptions.seed = seed;
    soakOptions.width = options_.windowWidth;
    soakOptions.height = options_.windowHeight;
    soakOptions.program = version_;
    if (!options_.record.empty()) soakOptions.failureFile = options_.record;
    SoakResult result = runSoak(soakOptions);
    printSoakResult(result, stdout);
    if (!result.failure.empty()) {
        std::fprintf(stderr, "numora: soak: %s\nnumora: the game that shows it: --replay %s\n",
                     result.failure.c_str(), soakOptions.failureFile.c_str());
        return 1;
    }
    return 0;
}

int ProgramRun::play() {
    const bool headless = options_.headless;
    engine::SdlPlatform* window = nullptr;
    std::unique_ptr<engine::Platform> platform;
    if (headless) {
        platform = std::make_unique<engine::OffscreenPlatform>(options_.windowWidth, options_.windowHeight,
                                                               "My Game");
    } else {
        engine::SdlPlatform::Options windowOptions;
        windowOptions.windowWidth = options_.windowWidth;
        windowOptions.windowHeight = options_.windowHeight;
        windowOptions.viewName = "My Game";
        windowOptions.sound = false;  // the session's tap plays through it
        windowOptions.noDisplayHint = "use --headless to run without one";
        // Full screen (F11, Alt+Enter) is kept for the next start; a scripted run or a replay
        // keeps the window it was asked for.
        auto& settings = engine::SettingsStore::shared();
        if (!script_ && !replay_) {
            windowOptions.fullscreen = settings.getBoolForKey(kFullscreenKey, false);
            windowOptions.fullscreenChanged = [&settings](bool on) {
                settings.setBoolForKey(kFullscreenKey, on);
                settings.flush();
            };
        }
        auto sdl = std::make_unique<engine::SdlPlatform>(windowOptions);
        window = sdl.get();
        platform = std::move(sdl);
    }
    // The sound goes through a tap, so a recording in the window hears what a replay hears.
    std::unique_ptr<engine::SdlSoundEngine> device;
    std::unique_ptr<SoundDeviceOpener> deviceOpener;
    if (!headless) {
        device = std::make_unique<engine::SdlSoundEngine>(engine::SdlSoundEngine::kDefaultChannels,
                                                          engine::SdlSoundEngine::Opening::ON_FIRST_USE);
        deviceOpener = std::make_unique<SoundDeviceOpener>(*device);
    }
    GameSession session(std::move(platform), std::move(device));
    DesktopNativeSide& side = session.nativeSide();
    if (!options_.bridgeLog.empty() && !side.openLog(options_.bridgeLog)) {
        std::fprintf(stderr, "numora: cannot open the bridge log %s\n", options_.bridgeLog.c_str());
        return 1;
    }
    if (ranked_) side.setScoreObserver([r = ranked_.get()](int b, long long v) { r->onScore(b, v); });
    auto world = worldBoardFor(ranked_ ? scoresUrl_ : std::string(), headless, side);
    if (wantRecorder_) {
        recorder_ = std::make_unique<RunRecorder>(side, session.sound());
        recorder_->setExpected(replay_ ? &*replay_ : nullptr);
    }
    if (window) {
        // Escape on the menu closes the window (the desktop side decides, as the phone's would).
        side.setQuitHandler([window] { window->quit(); });
        side.setClipboard(
            [](const std::string& text) { return engine::SdlPlatform::setClipboardText(text); });
        side.setUrlOpener([](const std::string& url) { return engine::SdlPlatform::openUrl(url); });
    }

    // What plays the game besides a person, and the recorder that watches it, in this order.
    engine::Platform& screen = session.basePlatform();
    FrameLoop loop(screen, [&side] { side.pump(); });
    if (deviceOpener) loop.add(*deviceOpener);
    if (replay_) loop.add(replayFeed_);
    if (bot_) loop.add(*bot_);
    std::unique_ptr<RankedDriver> rankedDriver;
    if (recorder_) {
        loop.add(*recorder_);
        if (ranked_) loop.add(*(rankedDriver = std::make_unique<RankedDriver>(*ranked_, *recorder_)));
    }
    if (script_) loop.add(*script_);
    // Offscreen: the frames asked for (600 unless told), a replay's, a script's hour at most. A
    // window runs until it is closed, unless told or replaying.
    std::optional<uint64_t> limit;
    if (headless || options_.framesGiven) limit = static_cast<uint64_t>(options_.frames);
    if (replay_) limit = replay_->endFrame;
    if (headless && script_) limit = kScriptFrameLimit;
    loop.setFrameLimit(limit);
    bool captured = false;
    auto requestCapture = [&] {
        engine::Director::shared().captureScreen(options_.screenshot,
                                                 [&captured](bool ok, const std::string&) { captured = ok; });
    };
    loop.setStopCheck([&](uint64_t frame) {
        if ((recorder_ && recorder_->diverged()) || StopSignals::requested()) return true;
        // The last frame draws the picture.
        if (limit && frame + 1 == *limit && !options_.screenshot.empty() && !script_) requestCapture();
        return false;
    });
    // Pictures of a script are encoded beside the frame loop; wait for them rather than run on.
    loop.setWaitForCaptures(headless && script_);

    if (int status = loop.begin([&session] { return session.start(); }); status != 0) {
        if (recorder_) recorder_->detach();
        return status;
    }
    loop.runToStop();

    int result = 0;
    const bool scriptDone = loop.driverFinished();
    if (headless && script_ && !script_->failed() && !scriptDone)
        std::fprintf(stderr, "numora: the script %s did not end within an hour of game time (%llu frames)\n",
                     quotedForTerminal(options_.script, 200).c_str(),
                     static_cast<unsigned long long>(kScriptFrameLimit));
    // A window closed before the script's end is the player's choice.
    if (script_ && (script_->failed() || (headless && !scriptDone))) result = 1;
    if (!options_.screenshot.empty()) {
        // A script's picture is the frame after its last command.
        if (script_) {
            requestCapture();
            loop.runFrameWithoutDrivers();
        }
        // Its file is finished here, without running more frames.
        screen.finishCaptures();
        if (!captured) {
            std::fprintf(stderr, "numora: could not write the screenshot %s\n", options_.screenshot.c_str());
            result = 1;
        }
    }
    loop.end();
    if (recorder_) {
        recorder_->finish(loop.frame());
        if (ranked_) ranked_->end(recorder_->recording());
        recorder_->detach();  // the session's native side and sound end with this function
    }
    ENGINE_LOG("main", "ran %llu frames", static_cast<unsigned long long>(loop.frame()));
    side.setQuitHandler(nullptr);  // the platform goes with the session
    side.setClipboard(nullptr);
    if (!options_.bridgeLog.empty() && !side.closeLog()) {
        std::fprintf(stderr, "numora: could not write the bridge log %s\n", options_.bridgeLog.c_str());
        if (result == 0) result = 1;
    }
    return result;
}

int ProgramRun::conclude(int result) {
    if (replay_ && recorder_) {
        if (recorder_->diverged()) {
            std::fprintf(stderr,
                         "numora: %s: the replay no longer matches the recording at %s; it was recorded by "
                         "numora %s, this is numora %s\n",
                         options_.replay.c_str(), recorder_->divergence().c_str(),
                         replay_->program.empty() ? "(unknown)" : replay_->program.c_str(), version_.c_str());
            return 3;
        }
        if (result != 0) return result;  // said already
        // Only a replay that reached its end and met every check there is a match; one stopped
        // on the way says how far it got.
        const uint64_t reached = recorder_->recording().endFrame;
        if (reached != replay_->endFrame || recorder_->checksCompared() != replay_->checks.size()) {
            std::fprintf(stderr,
                         "numora: %s: the replay stopped at frame %llu of %llu (%s), not a full match: the "
                         "%zu checks up to there match, %zu were not reached\n",
                         options_.replay.c_str(), static_cast<unsigned long long>(reached),
                         static_cast<unsigned long long>(replay_->endFrame),
                         StopSignals::requested() ? "stopped by a signal" : "the window was closed",
                         recorder_->checksCompared(), replay_->checks.size() - recorder_->checksCompared());
            return 4;
        }
        std::printf("numora: %s replayed: %llu frames, every check matches\n", options_.replay.c_str(),
                    static_cast<unsigned long long>(replay_->endFrame));
    }
    if (!options_.record.empty() && recorder_) {
        InputRecording& rec = recorder_->recording();
        rec.program = version_;
        rec.seed = seed_;
        rec.windowWidth = options_.windowWidth;
        rec.windowHeight = options_.windowHeight;
        rec.files = start_.files;
        if (!writeRecordingFile(rec.write(), options_.record)) {
            std::fprintf(stderr, "numora: cannot write the recording %s\n", options_.record.c_str());
            return 1;
        }
    }
    return result;
}

}  // namespace numora
