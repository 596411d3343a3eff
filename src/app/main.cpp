// The numora program: reads the command line, prepares folders and assets, and runs the
// application in a window or offscreen; records, replays, autoplays and soaks it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/AssetFolders.h"
#include "app/AutoPlayer.h"
#include "app/CommandLine.h"
#include "app/HeadlessSession.h"
#include "app/InputFeed.h"
#include "app/InputRecording.h"
#include "app/InputScript.h"
#include "app/RunRecorder.h"
#include "app/ScratchFolder.h"
#include "app/ScriptPlayer.h"
#include "app/Soak.h"
#include "app/SoundTap.h"
#include "app/StopSignals.h"
#include "app/TerminalText.h"
#include "bridge/DesktopNativeSide.h"
#include "bridge/MessageBridge.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/platform/offscreen/OffscreenPlatform.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/platform/sdl/SdlRenderTarget.h"
#include "engine/platform/sdl/SdlSoundEngine.h"
#include "engine/scene/Director.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/FolderLock.h"
#include "engine/storage/SettingsStore.h"
#include "screens/NumoraApplication.h"
#include "scores/client/RankedPlay.h"
#include "scores/client/WorldLeaderboard.h"
#include "engine/storage/SettingsStore.h"

#ifndef NUMORA_BUILD_ASSETS_DIR
#define NUMORA_BUILD_ASSETS_DIR ""
#endif

namespace {

namespace fs = std::filesystem;

constexpr const char* kVersion = NUMORA_VERSION;
// Stored setting: the window was full screen when the player last left it.
constexpr const char* kFullscreenKey = "window_fullscreen";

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

// A recording, read whole but never past the run-file limit: from a file, or from a pipe or a
// device (`--replay <(zcat bug.rec.gz)`), of which at most one byte more than the limit is read,
// so /dev/zero ends with a line instead of filling the memory.
bool readRecordingFile(const std::string& path, std::string& text, std::string& why) {
    constexpr std::size_t limit = engine::FileUtils::kRunFileLimit;
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && S_ISDIR(st.st_mode)) {
        why = "it is a folder";
        ok = false;
    } else if (ok && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > limit) {
        why = "it is larger than 64 MiB";
        ok = false;
    }
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            why = std::strerror(errno);
            ok = false;
        } else if (static_cast<std::size_t>(n) > limit - text.size()) {
            why = "it is larger than 64 MiB";
            ok = false;
        } else {
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    if (!ok) text = std::string();
    return ok;
}

// As --screenshot and --bridge-log: a device or a pipe is written through, never replaced by a
// regular file; anything else is replaced whole or left as it was.
bool writeRecordingFile(const std::string& content, const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return engine::FileUtils::shared().writeStringAtomically(content, path);
    if (S_ISDIR(st.st_mode)) return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < content.size();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && ok;
}

// A replay writes the recording's files into its data folder: only into one that holds nothing
// of a player's yet (a scratch folder, a new or empty one), never over a saved game or records.
bool holdsPlayersFiles(const std::string& dir, std::string& found) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name == engine::FolderLock::kFileName) continue;
        found = name;
        return true;
    }
    return false;
}

// A script runs for as long as it needs, up to an hour of game time.
constexpr uint64_t kScriptFrameLimit = 60ull * 3600ull;

// What plays the game besides a person: the scripted input, a replay's recorded events, the
// bot; and the recorder that watches the run. Called after every frame, in the window and
// headless alike.
struct Players {
    numora::ScriptPlayer* script = nullptr;
    numora::InputFeed* replay = nullptr;
    numora::AutoPlayer* bot = nullptr;
    numora::RunRecorder* recorder = nullptr;
    numora::scores::RankedPlay* ranked = nullptr;  // the world leaderboard's game, if any
    std::string worldUrl;                          // the world board's server; empty: none

    // True once the scripted input has run to its end.
    bool afterFrame(uint64_t frame) {
        if (replay) replay->afterFrame(frame);
        if (bot) bot->afterFrame(frame);
        if (recorder) recorder->afterFrame(frame);
        if (ranked && recorder) ranked->afterFrame(recorder->recording(), frame);
        return script && frame > 0 && script->afterFrame();
    }
};

// The leaderboard overlay shows the world board when a scores server is configured, this
// computer's board (with a note) when it does not answer.
std::unique_ptr<numora::scores::WorldLeaderboard> worldBoardFor(const Players& players, bool headless,
                                                                numora::DesktopNativeSide& side) {
    if (players.worldUrl.empty()) return nullptr;
    auto world = std::make_unique<numora::scores::WorldLeaderboard>(
        players.worldUrl, engine::FileUtils::shared().getWritablePath(), headless,
        [&side](int board) { return side.localTable(board); });
    side.setLeaderboardSource(world.get());
    return world;
}

int runHeadless(const numora::Options& options, const numora::InputRecording* replay, Players players,
                numora::DesktopNativeSide*& nativeSideOut, std::unique_ptr<numora::RunRecorder>& recorder,
                bool wantRecorder, std::FILE* bridgeLog) {
    (void)bridgeLog;
    numora::HeadlessSession session(options.windowWidth, options.windowHeight);
    nativeSideOut = &session.nativeSide();
    if (!options.bridgeLog.empty() && !session.nativeSide().openLog(options.bridgeLog)) {
        std::fprintf(stderr, "numora: cannot open the bridge log %s\n", options.bridgeLog.c_str());
        return 1;
    }
    if (players.ranked)
        session.nativeSide().setScoreObserver([r = players.ranked](int b, long long v) { r->onScore(b, v); });
    auto world = worldBoardFor(players, true, session.nativeSide());
    if (wantRecorder) {
        recorder = std::make_unique<numora::RunRecorder>(session.nativeSide(), session.sound());
        recorder->setExpected(replay);
        players.recorder = recorder.get();
    }
    if (!session.launch()) {
        if (recorder) recorder->detach();
        return 1;
    }
    auto& director = engine::Director::shared();
    int result = 0;
    uint64_t frames = static_cast<uint64_t>(options.frames);
    if (replay) frames = replay->endFrame;
    if (players.script) frames = kScriptFrameLimit;
    bool scriptDone = players.afterFrame(0);
    bool captured = false;
    auto requestCapture = [&] {
        director.captureScreen(options.screenshot, [&](bool ok, const std::string&) { captured = ok; });
    };
    while (!scriptDone && session.frame() < frames) {
        if (recorder && recorder->diverged()) break;
        if (numora::StopSignals::requested()) break;
        // The last frame draws the picture.
        if (session.frame() + 1 == frames && !options.screenshot.empty() && !players.script) requestCapture();
        session.step();
        // Pictures of a script are encoded beside the frame loop; wait for them rather than run on.
        if (players.script) session.platform().waitForCaptures();
        scriptDone = players.afterFrame(session.frame());
    }
    if (players.script && !players.script->failed() && !scriptDone)
        std::fprintf(stderr, "numora: the script %s did not end within an hour of game time (%llu frames)\n",
                     numora::quotedForTerminal(options.script, 200).c_str(),
                     static_cast<unsigned long long>(kScriptFrameLimit));
    if (players.script && (players.script->failed() || !scriptDone)) result = 1;
    // A script's picture is the frame after its last command.
    if (players.script && !options.screenshot.empty()) {
        requestCapture();
        session.step();
    }
    if (!options.screenshot.empty()) {
        // Its file is finished here, without running more frames.
        session.platform().waitForCaptures();
        session.platform().target()->finishPendingCaptures();
        if (!captured) {
            std::fprintf(stderr, "numora: could not write the screenshot %s\n", options.screenshot.c_str());
            result = 1;
        }
    }
    if (recorder) {
        recorder->finish(session.frame());
        if (players.ranked) players.ranked->end(recorder->recording());
        recorder->detach();  // the session's native side and sound end with this function
    }
    ENGINE_LOG("main", "ran %llu frames", static_cast<unsigned long long>(session.frame()));
    if (!options.bridgeLog.empty() && !session.nativeSide().closeLog()) {
        std::fprintf(stderr, "numora: could not write the bridge log %s\n", options.bridgeLog.c_str());
        if (result == 0) result = 1;
    }
    nativeSideOut = nullptr;
    return result;
}

int runInWindow(const numora::Options& options, Players players,
                std::unique_ptr<numora::RunRecorder>& recorder, bool wantRecorder,
                const numora::InputRecording* replay) {
    numora::DesktopNativeSide nativeSide;
    if (!options.bridgeLog.empty() && !nativeSide.openLog(options.bridgeLog)) {
        std::fprintf(stderr, "numora: cannot open the bridge log %s\n", options.bridgeLog.c_str());
        return 1;
    }
    numora::MessageBridge::shared().setReceiver(&nativeSide);
    if (players.ranked) nativeSide.setScoreObserver([r = players.ranked](int b, long long v) { r->onScore(b, v); });
    auto world = worldBoardFor(players, false, nativeSide);
    // The sound goes through a tap, so a recording in the window hears what a replay hears.
    // The audio device opens once the first screen is up (or at the first sound): a sound server
    // may take a tenth of a second to answer, and the first picture need not wait for it.
    auto device = std::make_unique<engine::SdlSoundEngine>(engine::SdlSoundEngine::kDefaultChannels,
                                                           engine::SdlSoundEngine::Opening::ON_FIRST_USE);
    engine::SdlSoundEngine& speaker = *device;
    auto tap = std::make_unique<numora::SoundTap>(std::move(device));
    numora::SoundTap& sound = *tap;
    engine::SoundEngine::install(std::move(tap));
    if (wantRecorder) {
        recorder = std::make_unique<numora::RunRecorder>(nativeSide, sound);
        recorder->setExpected(replay);
        players.recorder = recorder.get();
    }

    std::unique_ptr<numora::NumoraApplication> game = numora::NumoraApplication::nativeStart();
    engine::SdlPlatform platform;
    // Escape on the menu closes the window (the desktop side decides, as the phone's would).
    nativeSide.setQuitHandler([&platform] { platform.quit(); });
    nativeSide.setClipboard([](const std::string& text) { return engine::SdlPlatform::setClipboardText(text); });
    nativeSide.setUrlOpener([](const std::string& url) { return engine::SdlPlatform::openUrl(url); });
    engine::SdlPlatform::Options windowOptions;
    windowOptions.windowWidth = options.windowWidth;
    windowOptions.windowHeight = options.windowHeight;
    windowOptions.viewName = "My Game";
    windowOptions.sound = false;  // installed above
    windowOptions.noDisplayHint = "use --headless to run without one";
    if (options.framesGiven) windowOptions.frameLimit = options.frames;
    if (replay) windowOptions.frameLimit = static_cast<long>(replay->endFrame);
    // Full screen (F11, Alt+Enter) is kept for the next start; a scripted run or a replay keeps
    // the window it was asked for.
    auto& settings = engine::SettingsStore::shared();
    if (!players.script && !replay) {
        windowOptions.fullscreen = settings.getBoolForKey(kFullscreenKey, false);
        windowOptions.fullscreenChanged = [&settings](bool on) {
            settings.setBoolForKey(kFullscreenKey, on);
            settings.flush();
        };
    }
    bool started = false;
    uint64_t lastFrame = 0;  // the platform resets the director as the window closes
    windowOptions.afterFrame = [&](long) {
        const uint64_t frame = engine::Director::shared().getFrameCount();
        lastFrame = frame;
        // The first call also stands for the moment after the launch.
        if (!started) {
            started = true;
            players.afterFrame(0);
        }
        if (frame >= engine::SdlSoundEngine::kOpenAfterFrames) speaker.openDevice();
        nativeSide.pump();
        if (players.afterFrame(frame)) platform.quit();
        if (recorder && recorder->diverged()) platform.quit();
        if (numora::StopSignals::requested()) platform.quit();
    };
    int result = platform.run(*game, windowOptions);
    if (result == 0 && players.script && players.script->failed()) result = 1;
    if (recorder) {
        recorder->finish(lastFrame);
        if (players.ranked) players.ranked->end(recorder->recording());
        recorder->detach();  // the native side and the sound tap end with this function
    }
    nativeSide.setQuitHandler(nullptr);  // the platform goes with this function
    nativeSide.setClipboard(nullptr);
    engine::Director::shared().reset();
    ENGINE_LOG("main", "ran %llu frames", static_cast<unsigned long long>(lastFrame));
    numora::MessageBridge::shared().setReceiver(nullptr);
    engine::SoundEngine::install(nullptr);
    if (!options.bridgeLog.empty() && !nativeSide.closeLog()) {
        std::fprintf(stderr, "numora: could not write the bridge log %s\n", options.bridgeLog.c_str());
        if (result == 0) result = 1;
    }
    return result;
}

// A headless run stopped by a signal ends by that signal once everything below has unwound
// (files written, the scratch folder gone). A replay instead says how far it got and exits 4; the
// window takes the signal as its close box, as it always has.
struct EndBySignalAfterwards {
    bool wanted = true;
    ~EndBySignalAfterwards() {
        if (wanted) numora::StopSignals::endBySignal();
    }
};

}  // namespace

int main(int argc, char** argv) {
    EndBySignalAfterwards endBySignal;
    numora::StopSignals::install();
    std::vector<std::string> args(argv + 1, argv + argc);
    numora::ParseResult parsed = numora::parseCommandLine(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "numora: %s\n%s", parsed.error.c_str(), numora::usageText("numora").c_str());
        return 2;
    }
    numora::Options options = parsed.options;
    if (options.help) {
        std::fputs(numora::usageText("numora").c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("numora %s\n", kVersion);
        return 0;
    }

    // A scripted run or a replay: read it before anything starts, so a mistake in it costs nothing.
    std::unique_ptr<numora::ScriptPlayer> script;
    if (!options.script.empty()) {
        std::string error;
        numora::InputScript parsedScript;
        if (!parsedScript.load(options.script, error)) {
            std::fprintf(stderr, "numora: %s\n", error.c_str());
            return 2;
        }
        script = std::make_unique<numora::ScriptPlayer>(std::move(parsedScript));
    }
    std::optional<numora::InputRecording> replay;
    if (!options.replay.empty()) {
        std::string text, error;
        replay.emplace();
        endBySignal.wanted = false;
        if (!readRecordingFile(options.replay, text, error)) {
            std::fprintf(stderr, "numora: cannot read the recording %s: %s\n", options.replay.c_str(),
                         error.c_str());
            return 2;
        }
        if (!replay->parse(text, error)) {
            std::fprintf(stderr, "numora: %s: %s\n", options.replay.c_str(), error.c_str());
            return 2;
        }
        options.windowWidth = replay->windowWidth;
        options.windowHeight = replay->windowHeight;
    }

    engine::Log::setEnabled(options.verbose);
    ENGINE_LOG("main", "starting");
    if (!setUpAssetPaths(options)) return 1;
    const bool soak = options.games > 0;
    // Scratch folders of runs that crashed; a live run holds its folder's lock.
    for (const std::string& parent : numora::ScratchFolder::parents())
        numora::ScratchFolder::removeStale(parent);
    numora::ScratchFolder scratch;
    // So does a script: its board and settings lines would replace the player's saved game and records.
    if ((replay || soak || script) && options.dataDir.empty()) {
        if (!scratch.make()) {
            std::fprintf(stderr, "numora: cannot make a temporary data folder\n");
            return 1;
        }
        options.dataDir = scratch.path();
    }
    engine::FolderLock dataLock;
    if (!setUpWritableDir(options, dataLock)) return 1;
    if (replay) {
        std::string found;
        if (holdsPlayersFiles(engine::FileUtils::shared().getWritablePath(), found)) {
            std::fprintf(stderr,
                         "numora: --replay writes the recording's files into its data folder, and %s already "
                         "holds %s: give it a new or empty folder, or leave out --data-dir\n",
                         engine::FileUtils::shared().getWritablePath().c_str(),
                         numora::quotedForTerminal(found).c_str());
            return 2;
        }
    }

    // A recorded or bot-played run needs a seed it can name; the player's own games take the OS's.
    uint64_t seed = 0;
    if (replay) {
        seed = replay->seed;
    } else if (options.seed) {
        seed = *options.seed;
    } else {
        seed = (static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
    }
    // With a scores server, a new game is a ranked one: the server deals its seed, and its record
    // is kept as it is played. Replays, scripts and soaks are never ranked.
    const std::string scoresUrl = !options.scoresUrl.empty()
                                      ? options.scoresUrl
                                      : engine::SettingsStore::shared().getStringForKey("numora_scores_url");
    std::unique_ptr<numora::scores::RankedPlay> ranked;
    if (!scoresUrl.empty() && !replay && !soak && !script) {
        ranked = std::make_unique<numora::scores::RankedPlay>(scoresUrl, engine::FileUtils::shared().getWritablePath(),
                                                              options.headless);
        if (auto rankedSeed = ranked->begin(seed)) seed = *rankedSeed;
    }
    const bool wantRecorder = !options.record.empty() || replay || (ranked && ranked->ranked());
    engine::Random::shared().seed(seed);

    if (soak) {
        numora::SoakOptions soakOptions;
        soakOptions.games = options.games;
        soakOptions.seed = seed;
        soakOptions.width = options.windowWidth;
        soakOptions.height = options.windowHeight;
        soakOptions.program = kVersion;
        if (!options.record.empty()) soakOptions.failureFile = options.record;
        numora::SoakResult result = numora::runSoak(soakOptions);
        numora::printSoakResult(result, stdout);
        if (!result.failure.empty()) {
            std::fprintf(stderr, "numora: soak: %s\nnumora: the game that shows it: --replay %s\n",
                         result.failure.c_str(), soakOptions.failureFile.c_str());
            return 1;
        }
        return 0;
    }

    if (script) script->prepare();
    if (replay) {
        std::string error;
        if (!numora::restoreDataFiles(*replay, error)) {
            std::fprintf(stderr, "numora: %s\n", error.c_str());
            return 1;
        }
    }
    numora::InputFeed replayFeed;
    if (replay) {
        for (const numora::InputEvent& e : replay->events) replayFeed.add(e);
    }
    std::unique_ptr<numora::AutoPlayer> bot;
    if (options.autoplay) {
        bot = std::make_unique<numora::AutoPlayer>(
            options.headless ? numora::AutoPlayer::soakPace() : numora::AutoPlayer::demoPace(),
            !options.headless);
    }
    numora::InputRecording start;
    if (!options.record.empty() || ranked) numora::captureDataFiles(start);
    if (ranked) ranked->setHeader(kVersion, options.windowWidth, options.windowHeight, start.files);

    Players players;
    players.script = script.get();
    players.replay = replay ? &replayFeed : nullptr;
    players.bot = bot.get();
    players.ranked = ranked.get();
    if (ranked) players.worldUrl = scoresUrl;
    std::unique_ptr<numora::RunRecorder> recorder;
    int result = 0;
    // From here a stop signal ends the run at the next frame, as the end of it would.
    numora::StopSignals::setPolled(true);
    if (options.headless) {
        numora::DesktopNativeSide* side = nullptr;
        result =
            runHeadless(options, replay ? &*replay : nullptr, players, side, recorder, wantRecorder, nullptr);
    } else {
        endBySignal.wanted = false;
        result = runInWindow(options, players, recorder, wantRecorder, replay ? &*replay : nullptr);
    }

    if (replay && recorder) {
        if (recorder->diverged()) {
            std::fprintf(stderr,
                         "numora: %s: the replay no longer matches the recording at %s; it was recorded by "
                         "numora %s, this is numora %s\n",
                         options.replay.c_str(), recorder->divergence().c_str(),
                         replay->program.empty() ? "(unknown)" : replay->program.c_str(), kVersion);
            return 3;
        }
        if (result != 0) return result;  // said already
        // Only a replay that reached its end and met every check there is a match; one stopped
        // on the way says how far it got.
        const uint64_t reached = recorder->recording().endFrame;
        if (reached != replay->endFrame || recorder->checksCompared() != replay->checks.size()) {
            std::fprintf(stderr,
                         "numora: %s: the replay stopped at frame %llu of %llu (%s), not a full match: the "
                         "%zu checks up to there match, %zu were not reached\n",
                         options.replay.c_str(), static_cast<unsigned long long>(reached),
                         static_cast<unsigned long long>(replay->endFrame),
                         numora::StopSignals::requested() ? "stopped by a signal" : "the window was closed",
                         recorder->checksCompared(), replay->checks.size() - recorder->checksCompared());
            return 4;
        }
        std::printf("numora: %s replayed: %llu frames, every check matches\n", options.replay.c_str(),
                    static_cast<unsigned long long>(replay->endFrame));
    }
    if (!options.record.empty() && recorder) {
        numora::InputRecording& rec = recorder->recording();
        rec.program = kVersion;
        rec.seed = seed;
        rec.windowWidth = options.windowWidth;
        rec.windowHeight = options.windowHeight;
        rec.files = start.files;
        if (!writeRecordingFile(rec.write(), options.record)) {
            std::fprintf(stderr, "numora: cannot write the recording %s\n", options.record.c_str());
            return 1;
        }
    }
    return result;
}
