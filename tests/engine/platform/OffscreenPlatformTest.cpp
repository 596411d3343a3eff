/*
 * Drives the offscreen platform through captures and launches. A capture request marks the render
 * target as wanting a frame, the next step draws it, a worker thread writes the PNG, and a later
 * step runs the callback on the main thread. Tests that need the result therefore alternate
 * waitForCaptures with stepFrame. The director is shared, so a platform built inside a test takes
 * over its view and render target from the fixture's platform.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/platform/sdl/SdlRenderTarget.h"
#include "engine/render/RenderFixture.h"
#include "engine/scene/Application.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/View.h"

using namespace engine;
using testsupport::near;
using rendertest::RenderTest;

namespace {

// Adds the waiting loop to the render fixture, which supplies the scene, the folder and the
// offscreen platform.
class OffscreenPlatformTest : public RenderTest {
  protected:
    // Steps frames until the capture has called back (the encoding runs on a worker thread).
    void stepUntil(const bool& done) {
        // The flag is taken by reference because the callback sets it during stepFrame. If the
        // request has not been drawn yet, the first round draws it and a later one waits for the
        // file and delivers the result. The limit of 100 turns a lost callback into a failed check
        // instead of a hang.
        for (int i = 0; i < 100 && !done; ++i) {
            offscreen->waitForCaptures();
            Director::shared().stepFrame();
        }
    }
};

TEST_F(OffscreenPlatformTest, DrawsOnlyTheFramesACaptureAsksFor) {
    addBackground(Color3B(10, 20, 30));
    SdlRenderTarget* target = offscreen->target();
    EXPECT_FALSE(target->wantsFrame());
    Director::shared().stepFrames(5);
    // Five steps ran without a capture pending, so the game advanced but nothing was drawn.
    EXPECT_EQ(target->drawnFrames(), 0u);

    bool done = false;
    Director::shared().captureScreen(dir.path() + "shot.png", [&](bool, const std::string&) { done = true; });
    EXPECT_TRUE(target->wantsFrame());
    Director::shared().stepFrame();
    EXPECT_EQ(target->drawnFrames(), 1u);
    EXPECT_FALSE(target->wantsFrame());
    stepUntil(done);
    EXPECT_TRUE(done);
    // The steps taken while waiting for the callback drew nothing more.
    EXPECT_EQ(target->drawnFrames(), 1u);
}

TEST_F(OffscreenPlatformTest, CaptureWritesTheNextDrawnFrameAsAPng) {
    addBackground(Color3B(0, 0, 0));
    writeWhiteDot();
    // A half-transparent untextured quad: the file must hold the blended colour, fully opaque.
    auto* half = rendertest::SolidNode::create(Size(100, 100), Color3B(255, 0, 0));
    // 128 of 255 over black leaves red at about 128; the alpha in the file must still be 255.
    half->setOpacity(128);
    scene->addChild(half);
    Sprite* block = Sprite::create("whiteDot.png", Rect(0, 0, 40, 40));
    block->setColor(Color3B(0, 200, 100));
    block->setPosition(200, 300);
    scene->addChild(block);

    const std::string path = dir.path() + "capture.png";
    int calls = 0;
    bool succeeded = false;
    std::string reported;
    // Encoding happens on a worker thread, but game code is not expected to cope with that: the
    // callback has to arrive on the thread that steps the director.
    const auto mainThread = std::this_thread::get_id();
    Director::shared().captureScreen(path, [&](bool ok, const std::string& p) {
        ++calls;
        succeeded = ok;
        reported = p;
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
    });
    // The picture is of the frame drawn after the request: this change shows in it.
    block->setColor(Color3B(0, 0, 255));
    // The request alone must not call back, even with a failure.
    EXPECT_EQ(calls, 0);
    Director::shared().stepFrame();
    for (int i = 0; i < 100 && calls == 0; ++i) {
        offscreen->waitForCaptures();
        Director::shared().stepFrame();
    }
    ASSERT_EQ(calls, 1);
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(reported, path);

    Image image;
    ASSERT_TRUE(ImageCodec::shared().decode(path, image));
    EXPECT_EQ(image.width, 540);
    EXPECT_EQ(image.height, 960);
    auto at = [&](float px, float py) {
        // Points become pixels by 540 / 320 = 1.6875, and y flips because the image counts rows
        // from the top. Point (200, 300) lands on column 337 and row 453.
        const uint8_t* p =
            image.pixelAt(static_cast<int>(px * 1.6875f), static_cast<int>(960 - py * 1.6875f));
        return Color4B(p[0], p[1], p[2], p[3]);
    };
    EXPECT_PRED3(near, at(200, 300), Color4B(0, 0, 255, 255), 0);
    // The tolerance of 2 leaves room for rounding in the blend; the opaque colours around it must
    // match exactly.
    EXPECT_PRED3(near, at(50, 50), Color4B(128, 0, 0, 255), 2);
    EXPECT_EQ(at(50, 50).a, 255);
    EXPECT_PRED3(near, at(300, 500), Color4B(0, 0, 0, 255), 0);
}

TEST_F(OffscreenPlatformTest, CaptureIntoAMissingFolderCallsBackWithFailure) {
    // The capture makes no folders: the caller creates "exports" itself.
    const std::string path = dir.path() + "exports/nmr_screenshot.png";
    // Starts as true, so the check below passes only if the callback really reported a failure.
    bool done = false, succeeded = true;
    std::string reported;
    Director::shared().captureScreen(path, [&](bool ok, const std::string& p) {
        done = true;
        succeeded = ok;
        reported = p;
    });
    stepUntil(done);
    ASSERT_TRUE(done);
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(reported, path);
    EXPECT_FALSE(FileUtils::shared().isFileExist(path));

    // Once the folder exists, the same path works.
    ASSERT_TRUE(FileUtils::shared().createDirectory(dir.path() + "exports"));
    // Must be cleared first, or stepUntil would return at once on the earlier result.
    done = false;
    Director::shared().captureScreen(path, [&](bool ok, const std::string&) {
        done = true;
        succeeded = ok;
    });
    stepUntil(done);
    EXPECT_TRUE(succeeded);
    EXPECT_TRUE(FileUtils::shared().isFileExist(path));
}

TEST_F(OffscreenPlatformTest, CapturesAskedTogetherShareOneFrameAndEachCallsBackOnce) {
    std::vector<std::string> finished;
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        Director::shared().captureScreen(dir.path() + name, [&](bool ok, const std::string& p) {
            EXPECT_TRUE(ok);
            finished.push_back(p);
        });
    }
    for (int i = 0; i < 100 && finished.size() < 3; ++i) {
        offscreen->waitForCaptures();
        Director::shared().stepFrame();
    }
    // The three requests were made before any step, so a single drawn frame serves them all.
    EXPECT_EQ(offscreen->target()->drawnFrames(), 1u);
    ASSERT_EQ(finished.size(), 3u);
    EXPECT_EQ(offscreen->target()->capturesInFlight(), 0u);
    // Further steps would expose a callback that runs twice.
    Director::shared().stepFrames(3);
    EXPECT_EQ(finished.size(), 3u);
}

TEST_F(OffscreenPlatformTest, DestroyingThePlatformWithACaptureInFlightIsSafe) {
    bool called = false;
    Director::shared().captureScreen(dir.path() + "late.png",
                                     [&](bool, const std::string&) { called = true; });
    // Draws the frame and starts the write; the callback would come in a later step, which never
    // happens here.
    Director::shared().stepFrame();
    offscreen.reset();  // waits for the file; the callback is dropped with the platform
    EXPECT_FALSE(called);
    EXPECT_TRUE(FileUtils::shared().isFileExist(dir.path() + "late.png"));
    // The director must not keep a pointer to the target that was destroyed with its platform.
    EXPECT_EQ(Director::shared().getRenderTarget(), nullptr);
}

// Logs the order of the launch hooks; starts is the answer the launch gives, so a test can make it
// fail.
class CountingApp : public Application {
  public:
    std::vector<std::string> calls;
    bool starts = true;
    void initContextAttributes() override { calls.push_back("attributes"); }
    bool applicationDidFinishLaunching() override {
        calls.push_back("launch");
        return starts;
    }
};

TEST_F(OffscreenPlatformTest, InstallsAViewOfItsSizeAndLaunchesTheApp) {
    OffscreenPlatform other(300, 600, "My Game");
    ASSERT_NE(Director::shared().getView(), nullptr);
    EXPECT_EQ(Director::shared().getView()->getName(), "My Game");
    EXPECT_EQ(Director::shared().getView()->getFrameSize(), Size(300, 600));
    // The width is fitted to 320 points, so the height is 600 * 320 / 300 = 640.
    EXPECT_EQ(Director::shared().getVisibleSize(), Size(320, 640));
    EXPECT_EQ(Director::shared().getRenderTarget(), other.target());
    CountingApp app;
    EXPECT_TRUE(other.launch(app));
    EXPECT_EQ(app.calls, (std::vector<std::string>{"attributes", "launch"}));
}

// Run as a window is, through the platform interface: launched, a frame and the hook a step
// until the hook asks to stop; a launch that fails is status 1 and one line, with no frame run.
TEST_F(OffscreenPlatformTest, RunsAsAPlatformUntilAskedToStop) {
    for (bool starts : {true, false}) {
        SCOPED_TRACE(starts ? "the game starts" : "the game fails to start");
        // Clears the frame count and other director state, so that the second round does not build
        // on the first.
        Director::shared().reset();
        OffscreenPlatform surface(60, 90);
        Platform& platform = surface;
        std::vector<long> frames;
        platform.setAfterFrame([&](long frame) {
            frames.push_back(frame);
            // Asking to stop inside the hook lets the current frame finish and prevents a fourth.
            // In the failing round the hook never runs, so run has to return by itself.
            if (frame == 3) platform.quit();
        });
        CountingApp app;
        app.starts = starts;
        // Captured around run alone, so the comparison below covers exactly what a launch prints.
        testing::internal::CaptureStderr();
        const int status = platform.run(app);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(app.calls, (std::vector<std::string>{"attributes", "launch"}));
        if (starts) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(frames, (std::vector<long>{1, 2, 3}));
            EXPECT_EQ(Director::shared().getFrameCount(), 3u);
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_TRUE(frames.empty());
            EXPECT_EQ(err, "numora: the game failed to start\n");
        }
    }
}

}  // namespace
