// The one frame loop of a run, on an offscreen surface with no game: who is told what and when,
// and what ends the run.
#include "drive/FrameLoop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "drive/FrameDriver.h"
#include "engine/platform/offscreen/OffscreenPlatform.h"
#include "engine/scene/Director.h"
#include "support/EngineSandbox.h"

namespace {

// Writes what it is told into a shared log; finishes after a given frame.
class LoggingDriver : public numora::FrameDriver {
  public:
    // The log is held by reference, so it must outlive the driver; several drivers and the pump
    // can share one, which makes their order visible. Without finishAt the driver never reports
    // itself finished.
    LoggingDriver(std::string name, std::vector<std::string>& log, std::optional<uint64_t> finishAt = {})
        : name_(std::move(name)), log_(log), finishAt_(finishAt) {}
    void afterFrame(uint64_t frame) override {
        log_.push_back(name_ + std::to_string(frame));
        // Set after the frame is logged, and it stays set: finishing at 3 leaves d0 to d3 in the
        // log.
        if (finishAt_ && frame >= *finishAt_) finished_ = true;
    }
    bool finished() const override { return finished_; }

  private:
    std::string name_;
    std::vector<std::string>& log_;
    std::optional<uint64_t> finishAt_;
    bool finished_ = false;
};

class FrameLoopTest : public testsupport::SandboxTest {
  protected:
    // Runs the loop to its stop; the frames it ran.
    uint64_t runToStop(numora::FrameLoop& loop) {
        // begin runs the launch function and hands back its status, 0 meaning go on. EXPECT is
        // needed because gtest's ASSERT macros return no value, and this helper returns the frame
        // count.
        EXPECT_EQ(loop.begin([] { return 0; }), 0);
        loop.runToStop();
        loop.end();
        return loop.frame();
    }
    engine::OffscreenPlatform platform{32, 32};
    std::vector<std::string> log;
};

TEST_F(FrameLoopTest, DriversHearTheLaunchThenEveryFrameInOrderAfterTheNativeSidesReplies) {
    numora::FrameLoop loop(platform, [this] { log.push_back("pump"); });
    LoggingDriver first("a", log), second("b", log);
    loop.add(first);
    loop.add(second);
    loop.setFrameLimit(2);
    EXPECT_EQ(runToStop(loop), 2u);
    // No pump comes before a0 and b0, as the launch is told as frame 0. After it, each frame pumps
    // first and then tells the drivers in the order they were added.
    EXPECT_EQ(log, (std::vector<std::string>{"a0", "b0", "pump", "a1", "b1", "pump", "a2", "b2"}));
    EXPECT_FALSE(loop.driverFinished());
}

TEST_F(FrameLoopTest, TheRunStopsAfterTheFrameThatEndsIt) {
    struct Case {
        const char* what;
        std::optional<uint64_t> limit;
        std::optional<uint64_t> driverFinishesAt;
        std::optional<uint64_t> checkStopsAt;
        uint64_t framesRun;
        bool finished;
    };
    const Case cases[] = {
        {"the frame limit", 5, {}, {}, 5, false},
        {"a driver at its end", 50, 3, {}, 3, true},
        {"a driver done at the launch", 50, 0, {}, 0, true},
        {"the stop check", 50, {}, 4, 4, false},
        {"the stop check at the launch", 50, {}, 0, 0, false},
        {"whichever comes first", 2, 3, 4, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        engine::Director::shared().reset();  // frames count from this run's launch, as in a program
        engine::OffscreenPlatform surface(32, 32);
        // Without a pump the log holds the driver's lines alone, so its size can be counted below.
        numora::FrameLoop loop(surface, nullptr);
        LoggingDriver driver("d", log, c.driverFinishesAt);
        loop.add(driver);
        loop.setFrameLimit(c.limit);
        // An empty checkStopsAt answers false throughout. A value of 0 is already met at the
        // launch, so no frame is run.
        loop.setStopCheck([&](uint64_t frame) { return c.checkStopsAt && frame >= *c.checkStopsAt; });
        EXPECT_EQ(runToStop(loop), c.framesRun);
        EXPECT_EQ(loop.driverFinished(), c.finished);
        EXPECT_FALSE(loop.runFrame()) << "a stopped run runs no more frames";
        // Frame 0 is the launch, so a run of 5 frames logs d0 to d5, six lines. Counting after the
        // refused runFrame also shows that it told the driver nothing.
        EXPECT_EQ(log.size(), c.framesRun + 1) << "the launch and every frame, once";
    }
}

TEST_F(FrameLoopTest, AFailedLaunchIsItsStatusAndTellsNoDriver) {
    numora::FrameLoop loop(platform, [this] { log.push_back("pump"); });
    LoggingDriver driver("d", log);
    loop.add(driver);
    // The status comes back unchanged. Pump and driver share the log, so an empty one shows that
    // neither was called.
    EXPECT_EQ(loop.begin([] { return 7; }), 7);
    EXPECT_TRUE(log.empty());
}

TEST_F(FrameLoopTest, AFrameForAPictureAfterTheStopHasTheRepliesButNoDriver) {
    numora::FrameLoop loop(platform, [this] { log.push_back("pump"); });
    LoggingDriver driver("d", log);
    loop.add(driver);
    loop.setFrameLimit(1);
    runToStop(loop);
    log.clear();
    loop.runFrameWithoutDrivers();
    EXPECT_EQ(log, std::vector<std::string>{"pump"});
    // The limited run ended at frame 1; the extra frame is still counted, which gives 2.
    EXPECT_EQ(loop.frame(), 2u);
}

}  // namespace
