// The numora program itself, run as a player (or a script) would: what it draws, what it writes,
// what it says and its exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "e2e/ProgramRun.h"
#include "engine/render/Image.h"
#include "engine/render/ImageCodec.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/FolderLock.h"
#include "support/EngineSandbox.h"
#include "support/FullDisk.h"
#include "support/TempDir.h"

namespace {

using e2e::ProgramRun;
using e2e::quoted;
using e2e::runProgram;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// [SECTION] What the headless capture must show

// What the program shows at its first start (the menu, 540 x 960, after 40 frames): pixels of the
// background, the title's tiles and letters, the tagline, the buttons and the colour strip, and
// the least number of distinct colours. A blank or wrong picture fails at least one. When the
// first screen changes, take a fresh capture
//   numora --headless --frames 40 --window 540x960 --data-dir EMPTY_FOLDER --screenshot shot.png
// and restate the points here.
struct ExpectedPixel {
    const char* what;
    int x, y;  // pixels from the top-left
    uint8_t r, g, b;
};
constexpr int kShotFrames = 40;
constexpr int kShotWidth = 540, kShotHeight = 960;
constexpr std::size_t kLeastDistinctColours = 1000;  // the background gradient alone has about 33
constexpr int kTolerance = 8;
constexpr ExpectedPixel kExpectedPixels[] = {
    {"background gradient, top", 2, 2, 246, 246, 246},
    {"background gradient, lower down", 2, 700, 223, 223, 223},
    {"title, the face of the N tile", 50, 114, 193, 246, 255},
    {"title, the letter N", 80, 123, 0, 122, 142},
    {"title, the face of the A tile", 450, 118, 30, 137, 254},
    {"tagline, the first stem of its 'm'", 96, 230, 88, 88, 88},
    {"NEW GAME button, its face", 102, 410, 30, 137, 254},
    {"NEW GAME button, its label", 325, 419, 255, 255, 255},
    {"HOW TO PLAY button, its face", 100, 545, 215, 52, 113},
    {"sound button, its face", 105, 790, 40, 191, 144},
    {"colour strip, first colour", 20, 912, 0, 122, 142},
    {"colour strip, last colour", 520, 912, 30, 137, 254},
};

// A new game started from the menu (the tutorial already seen): its board comes from the random
// source alone.
constexpr const char* kNewGameScript =
    "set qv_tutorialAlreadyShown true\n"
    "wait 0.5\n"
    "button new-game\n"
    "wait 1.5\n";

class ProgramTest : public ::testing::Test {
  protected:
    std::string dataDir() const { return work.path() + "data"; }
    // A headless run at the capture size, with the screenshot decoded into `shot`.
    ProgramRun capture(std::vector<std::string> args, const std::string& file, engine::Image& shot) {
        std::vector<std::string> all = {"--headless",
                                        "--window",
                                        std::to_string(kShotWidth) + "x" + std::to_string(kShotHeight),
                                        "--screenshot",
                                        work.path() + file,
                                        "--verbose"};
        all.insert(all.end(), args.begin(), args.end());
        ProgramRun run = runProgram(all);
        EXPECT_TRUE(engine::ImageCodec::shared().decode(work.path() + file, shot)) << run.output;
        return run;
    }
    // Installs the codec the pictures are read back with.
    testsupport::EngineSandbox sandbox;
    testsupport::TempDir work;
};

// The first start's menu, as the table above states it.
void expectTheMenu(const engine::Image& shot) {
    ASSERT_EQ(shot.width, kShotWidth);
    ASSERT_EQ(shot.height, kShotHeight);

    std::set<uint32_t> colours;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const uint8_t* p = shot.pixelAt(x, y);
            colours.insert(static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2]);
        }
    }
    EXPECT_GE(colours.size(), kLeastDistinctColours);
    for (const ExpectedPixel& e : kExpectedPixels) {
        const uint8_t* p = shot.pixelAt(e.x, e.y);
        EXPECT_TRUE(std::abs(p[0] - e.r) <= kTolerance && std::abs(p[1] - e.g) <= kTolerance &&
                    std::abs(p[2] - e.b) <= kTolerance)
            << e.what << " at (" << e.x << ", " << e.y << "): got " << int(p[0]) << "," << int(p[1]) << ","
            << int(p[2]) << ", expected " << int(e.r) << "," << int(e.g) << "," << int(e.b);
    }
}

TEST_F(ProgramTest, TheHeadlessCaptureShowsTheSceneAfterTheFramesAskedFor) {
    engine::Image shot;
    ProgramRun run =
        capture({"--frames", std::to_string(kShotFrames), "--data-dir", dataDir()}, "shot.png", shot);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "ran " + std::to_string(kShotFrames) + " frames")) << run.output;
    expectTheMenu(shot);
}

// Installed under a prefix, the program runs from any folder with no flag and takes its pictures,
// font and sounds from beside itself, not from the tree it was built in. (Installed by component,
// so the manifest of a real install, which `make uninstall` reads, is left alone.)
TEST_F(ProgramTest, TheInstalledProgramFindsItsAssetsBesideItself) {
    const std::string prefix = work.path() + "prefix";
    const std::string install = quoted(NUMORA_CMAKE) + " --install " + quoted(NUMORA_BUILD_DIR) +
                                " --component Unspecified --prefix " + quoted(prefix) + " > " +
                                quoted(work.path() + "install.log") + " 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0);
    for (const char* file :
         {"/bin/numora", "/share/numora/assets/Helvetica_Neue_Bold.fnt", "/share/numora/assets/fx_click.wav",
          "/share/applications/numora.desktop", "/share/icons/hicolor/256x256/apps/numora.png"})
        EXPECT_TRUE(engine::FileUtils::shared().isFileExist(prefix + file)) << file;

    // From another folder, with no flag about assets.
    const std::string elsewhere = work.path() + "elsewhere";
    ASSERT_TRUE(engine::FileUtils::shared().createDirectory(elsewhere));
    ProgramRun run =
        runProgram({"--headless", "--window", std::to_string(kShotWidth) + "x" + std::to_string(kShotHeight),
                    "--frames", std::to_string(kShotFrames), "--data-dir", dataDir(), "--screenshot",
                    work.path() + "installed.png", "--verbose"},
                   "", prefix + "/bin/numora", elsewhere);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "[main] asset folder " + prefix + "/share/numora/assets/\n"))
        << run.output;
    EXPECT_LT(run.output.find(prefix + "/share/numora/assets/"), run.output.find(NUMORA_BUILD_DIR))
        << run.output;
    engine::Image shot;
    ASSERT_TRUE(engine::ImageCodec::shared().decode(work.path() + "installed.png", shot)) << run.output;
    expectTheMenu(shot);
}

TEST_F(ProgramTest, TheSeedReplaysTheSameBoard) {
    auto& files = engine::FileUtils::shared();
    // Each run on a data folder of its own, so every one deals the first board of its seed.
    auto newGame = [&](uint64_t seed, const std::string& name, engine::Image& shot) {
        const std::string script = work.path() + name + ".script";
        EXPECT_TRUE(files.writeStringToFile(
            std::string(kNewGameScript) + "shot " + work.path() + name + ".png\n", script));
        ProgramRun run = runProgram(
            {"--headless", "--window", std::to_string(kShotWidth) + "x" + std::to_string(kShotHeight),
             "--seed", std::to_string(seed), "--script", script, "--data-dir", work.path() + name});
        EXPECT_TRUE(engine::ImageCodec::shared().decode(work.path() + name + ".png", shot)) << run.output;
        return run;
    };
    engine::Image first, again, other, menu;
    ASSERT_EQ(newGame(7, "first", first).status, 0);
    ASSERT_EQ(newGame(7, "again", again).status, 0);
    ASSERT_EQ(newGame(8, "other", other).status, 0);
    ASSERT_EQ(capture({"--frames", "120", "--data-dir", dataDir()}, "menu.png", menu).status, 0);
    EXPECT_NE(first.pixels, menu.pixels) << "the script did not start a game";
    EXPECT_EQ(files.getStringFromFile(work.path() + "first.png"),
              files.getStringFromFile(work.path() + "again.png"));
    EXPECT_NE(first.pixels, other.pixels) << "another seed dealt the same board";
}

// [SECTION] What it writes, and what it says when it cannot

TEST_F(ProgramTest, LogsEveryNativeMessageAsAJsonLine) {
    ProgramRun run = runProgram({"--headless", "--frames", "40", "--data-dir", dataDir(), "--bridge-log",
                                 work.path() + "bridge.jsonl"});
    ASSERT_EQ(run.status, 0) << run.output;
    // A first launch: the menu, the native side told the core is ready, and the banner hidden 0.5 s
    // later; no game has started.
    EXPECT_EQ(engine::FileUtils::shared().getStringFromFile(work.path() + "bridge.jsonl"),
              "{\"calling_method_name\":\"didInitReceiver\"}\n{\"calling_method_name\":\"hideBanner\"}\n");
}

TEST_F(ProgramTest, AFileItCannotWriteEndsTheRunWithAFailure) {
    // The full disk is the program's own: its files may not grow past one block (sh's ulimit),
    // far less than a picture, and the bridge log is already that long. (Not /dev/full: a program
    // run as root may have replaced it with a plain file, and then every write there succeeds.)
    const std::string shot = work.path() + "shot.png";
    const std::string log = work.path() + "bridge.jsonl";
    const std::string earlierLines(2048, '\n');
    ASSERT_TRUE(engine::FileUtils::shared().writeStringToFile(earlierLines, log));
    const struct {
        std::vector<std::string> args;
        bool fullDisk;
        const char* message;
        std::string file;
    } cases[] = {
        {{"--screenshot", shot}, true, "could not write the screenshot", shot},
        {{"--screenshot", "/nonexistent-folder/shot.png"},
         false,
         "could not write the screenshot",
         "/nonexistent-folder/shot.png"},
        {{"--bridge-log", log}, true, "could not write the bridge log", log},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--headless", "--frames", "2", "--data-dir", dataDir()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (c.fullDisk)
            args.insert(args.begin(), {"-c", testsupport::FullDisk::shellPrefix(1), NUMORA_PROGRAM});
        ProgramRun run = c.fullDisk ? runProgram(args, "", "/bin/sh") : runProgram(args);
        EXPECT_EQ(run.status, 1) << c.message << "\n" << run.output;
        EXPECT_EQ(countOf(run.output, c.message), 1) << run.output;
        EXPECT_TRUE(contains(run.output, c.file)) << run.output;
    }
    EXPECT_FALSE(engine::FileUtils::shared().isFileExist(shot));
    EXPECT_EQ(engine::FileUtils::shared().getStringFromFile(log), earlierLines);
}

TEST_F(ProgramTest, UsageErrorsExitWithStatusTwo) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--no-such-option"}, "unknown option"},
        {{"--headless", "--screenshot", ""}, "--screenshot needs a non-empty file name"},
        {{"--headless", "--bridge-log", ""}, "--bridge-log needs a non-empty file name"},
        {{"--headless", "--frames", "0"}, "--frames wants a positive whole number"},
        {{"--screenshot", "shot.png"}, "--screenshot works only with --headless"},
        {{"--headless", "--script", ""}, "--script needs a non-empty file name"},
        // An empty recording name once played a normal game in the real data folder.
        {{"--headless", "--replay", ""}, "--replay needs a non-empty file name"},
        {{"--headless", "--record", ""}, "--record needs a non-empty file name"},
    };
    for (const auto& c : cases) {
        ProgramRun run = runProgram(c.args);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_TRUE(contains(run.output, c.message)) << run.output;
        EXPECT_TRUE(contains(run.output, "usage:")) << run.output;
    }
}

TEST_F(ProgramTest, WithoutADisplayItPointsToHeadless) {
    // The X11 driver asked for by name, and no X server to reach.
    ProgramRun run = runProgram({"--frames", "2", "--data-dir", dataDir()},
                                "-u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(countOf(run.output, "no display available"), 1) << run.output;
    EXPECT_TRUE(contains(run.output, "--headless")) << run.output;
}

// [SECTION] The data folder and the asset folders

TEST_F(ProgramTest, ASecondCopyOnTheSameDataFolderStopsAtOnce) {
    ASSERT_TRUE(engine::FileUtils::shared().createDirectory(dataDir()));
    engine::FolderLock running;  // this test plays the copy that is already running
    ASSERT_EQ(running.lock(dataDir()), engine::FolderLock::Result::LOCKED);
    ProgramRun run = runProgram({"--headless", "--frames", "2", "--data-dir", dataDir()});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.output, "the game is already running")) << run.output;
    EXPECT_FALSE(engine::FileUtils::shared().isFileExist(dataDir() + "/settings.json"));

    running.unlock();
    run = runProgram({"--headless", "--frames", "2", "--data-dir", dataDir()});
    EXPECT_EQ(run.status, 0) << run.output;
}

TEST_F(ProgramTest, ADataFolderOthersMayWriteInIsRefused) {
    ASSERT_TRUE(engine::FileUtils::shared().createDirectory(dataDir()));
    ASSERT_EQ(::chmod(dataDir().c_str(), 0777), 0);
    ProgramRun run = runProgram({"--headless", "--frames", "2", "--data-dir", dataDir()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(countOf(run.output, "refusing the data folder"), 1) << run.output;
    EXPECT_TRUE(contains(run.output, "other users may write in it")) << run.output;
}

TEST_F(ProgramTest, TemporariesLeftByAKilledRunAreRemovedAtStart) {
    auto& files = engine::FileUtils::shared();
    ASSERT_TRUE(files.createDirectory(dataDir() + "/exports"));
    const std::string stale[] = {"/settings.json.tmp-Ab12Cd", "/savedata.json.tmp",
                                 "/exports/nmr_screenshot.png.tmp-000000"};
    for (const std::string& name : stale) ASSERT_TRUE(files.writeStringToFile("half", dataDir() + name));
    ASSERT_TRUE(files.writeStringToFile("{}", dataDir() + "/settings.json"));
    ProgramRun run = runProgram({"--headless", "--frames", "2", "--data-dir", dataDir()});
    ASSERT_EQ(run.status, 0) << run.output;
    for (const std::string& name : stale) EXPECT_FALSE(files.isFileExist(dataDir() + name)) << name;
    EXPECT_EQ(files.getStringFromFile(dataDir() + "/settings.json"), "{}");
}

TEST_F(ProgramTest, AssetProblemsAreSaidWithoutVerbose) {
    // A folder given on the command line that is not there.
    ProgramRun run = runProgram({"--headless", "--frames", "2", "--data-dir", dataDir(), "--assets-dir",
                                 work.path() + "no-such-folder"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(countOf(run.output, "no-such-folder"), 1) << run.output;

    // A damaged image in a folder searched first: one warning line, and the game still runs.
    auto& files = engine::FileUtils::shared();
    ASSERT_TRUE(files.createDirectory(work.path() + "override"));
    ASSERT_TRUE(files.writeStringToFile("not a picture", work.path() + "override/title.png"));
    run = runProgram(
        {"--headless", "--frames", "30", "--data-dir", dataDir(), "--assets-dir", work.path() + "override"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(countOf(run.output, "warning:"), 1) << run.output;
    EXPECT_EQ(countOf(run.output, "cannot load image \"title.png\""), 1) << run.output;
}

}  // namespace
