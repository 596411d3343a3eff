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

#include "engine/render/Image.h"
#include "engine/render/ImageCodec.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/FolderLock.h"
#include "support/TempDir.h"

namespace {

struct ProgramRun {
    int status = -1;     // exit status; -1 when it did not exit normally
    std::string output;  // stdout and stderr together
};

std::string quoted(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// `environment`: variables to set or unset first, as the env command takes them.
ProgramRun runProgram(const std::vector<std::string>& args, const std::string& environment = "") {
    std::string command = (environment.empty() ? "" : "env " + environment + " ") + quoted(NUMORA_PROGRAM);
    for (const std::string& arg : args) command += " " + quoted(arg);
    command += " 2>&1";
    ProgramRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
    int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// [SECTION] What the headless capture must show

// What the program shows today (the preview scene, seed 7, 540 x 960): pixels of the background,
// of tiles and of labels, and the least number of distinct colours. A blank or wrong picture
// fails at least one. When the first screen changes, take a fresh capture
//   numora --headless --frames 20 --seed 7 --window 540x960 --screenshot shot.png
// and restate the points here.
struct ExpectedPixel {
    const char* what;
    int x, y;  // pixels from the top-left
    uint8_t r, g, b;
};
constexpr int kShotFrames = 20;
constexpr uint64_t kShotSeed = 7;
constexpr int kShotWidth = 540, kShotHeight = 960;
constexpr std::size_t kLeastDistinctColours = 300;  // the background gradient alone has about 33
constexpr int kTolerance = 8;
constexpr ExpectedPixel kExpectedPixels[] = {
    {"background gradient, top edge", 2, 2, 246, 246, 246},
    {"background gradient, bottom edge", 2, 957, 215, 215, 215},
    {"tile 1 (bottom left), its face", 60, 625, 193, 246, 255},
    {"tile 1 (bottom left), its label", 86, 650, 0, 122, 142},
    {"tile 11 (top row, middle), its face", 240, 255, 30, 137, 254},
    {"tile 11 (top row, middle), its label", 262, 285, 255, 255, 255},
    {"hint label, the stem of its 'T'", 151, 757, 88, 88, 88},
    {"NEW GAME button, its face", 102, 832, 30, 137, 254},
    {"NEW GAME button, its label", 201, 831, 255, 255, 255},
};

class ProgramTest : public ::testing::Test {
  protected:
    std::string dataDir() const { return work.path() + "data"; }
    // A headless run of the given frames with a screenshot; the picture decoded into `shot`.
    ProgramRun capture(uint64_t seed, const std::string& file, engine::Image& shot) {
        ProgramRun run =
            runProgram({"--headless", "--frames", std::to_string(kShotFrames), "--seed", std::to_string(seed),
                        "--window", std::to_string(kShotWidth) + "x" + std::to_string(kShotHeight),
                        "--data-dir", dataDir(), "--screenshot", work.path() + file, "--verbose"});
        EXPECT_TRUE(engine::ImageCodec::shared().decode(work.path() + file, shot)) << run.output;
        return run;
    }
    testsupport::TempDir work;
};

TEST_F(ProgramTest, TheHeadlessCaptureShowsTheSceneAfterTheFramesAskedFor) {
    engine::Image shot;
    ProgramRun run = capture(kShotSeed, "shot.png", shot);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "ran " + std::to_string(kShotFrames) + " frames")) << run.output;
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

TEST_F(ProgramTest, TheSeedReplaysTheSamePicture) {
    engine::Image first, again, other;
    ASSERT_EQ(capture(kShotSeed, "first.png", first).status, 0);
    ASSERT_EQ(capture(kShotSeed, "again.png", again).status, 0);
    ASSERT_EQ(capture(kShotSeed + 1, "other.png", other).status, 0);
    auto& files = engine::FileUtils::shared();
    EXPECT_EQ(files.getStringFromFile(work.path() + "first.png"),
              files.getStringFromFile(work.path() + "again.png"));
    EXPECT_NE(first.pixels, other.pixels) << "another seed drew the same board";
}

// [SECTION] What it writes, and what it says when it cannot

TEST_F(ProgramTest, LogsEveryNativeMessageAsAJsonLine) {
    ProgramRun run = runProgram({"--headless", "--frames", "3", "--data-dir", dataDir(), "--bridge-log",
                                 work.path() + "bridge.jsonl"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(engine::FileUtils::shared().getStringFromFile(work.path() + "bridge.jsonl"),
              "{\"calling_method_name\":\"didInitReceiver\"}\n");
}

TEST_F(ProgramTest, AFileItCannotWriteEndsTheRunWithAFailure) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--screenshot", "/dev/full"}, "could not write the screenshot /dev/full"},
        {{"--screenshot", "/nonexistent-folder/shot.png"}, "could not write the screenshot"},
        {{"--bridge-log", "/dev/full"}, "could not write the bridge log /dev/full"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--headless", "--frames", "2", "--data-dir", dataDir()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProgramRun run = runProgram(args);
        EXPECT_EQ(run.status, 1) << c.message << "\n" << run.output;
        EXPECT_EQ(countOf(run.output, c.message), 1) << run.output;
    }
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
    ASSERT_TRUE(files.writeStringToFile("not a picture", work.path() + "override/numora.png"));
    run = runProgram(
        {"--headless", "--frames", "30", "--data-dir", dataDir(), "--assets-dir", work.path() + "override"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(countOf(run.output, "warning:"), 1) << run.output;
    EXPECT_EQ(countOf(run.output, "cannot load image \"numora.png\""), 1) << run.output;
}

}  // namespace
