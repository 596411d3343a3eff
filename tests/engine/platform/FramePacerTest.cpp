#include "engine/platform/FramePacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr double kInterval = 1000.0 / 60.0;

struct Screen {
    const char* name;
    double hz;
    double jitterMs;  // each callback early or late by up to this much
    double stepsPerSecond;
};

// Ten seconds of callbacks at the screen's rate: the game steps 60 times a second where the
// screen is at least that fast, once a callback where it is slower.
TEST(FramePacer, StepsAtTheGameRateWhateverTheScreenRate) {
    const Screen screens[] = {
        {"60 Hz", 60, 0, 60},
        {"60 Hz with timer jitter", 60, 2.5, 60},
        {"75 Hz", 75, 0, 60},
        {"120 Hz", 120, 0, 60},
        {"144 Hz", 144, 0.5, 60},
        {"240 Hz", 240, 0, 60},
        {"a slow 30 Hz page", 30, 0, 30},
        {"59.94 Hz", 59.94, 0, 59.94},
    };
    for (const Screen& screen : screens) {
        engine::FramePacer pacer;
        std::mt19937 random(7);
        std::uniform_real_distribution<double> jitter(-screen.jitterMs, screen.jitterMs);
        const int callbacks = static_cast<int>(screen.hz * 10);
        int steps = 0;
        for (int i = 0; i < callbacks; ++i) {
            double now = i * 1000.0 / screen.hz + (screen.jitterMs > 0 ? jitter(random) : 0.0);
            if (pacer.shouldStep(now, kInterval)) ++steps;
        }
        EXPECT_NEAR(steps / 10.0, screen.stepsPerSecond, 0.5) << screen.name;
    }
}

// A stall (a hidden tab, a long frame) is not made up for: the second after it steps at the
// game's rate, not in a burst.
TEST(FramePacer, AStallIsNotCaughtUpInABurst) {
    engine::FramePacer pacer;
    double now = 0;
    for (int i = 0; i < 60; ++i, now += kInterval) pacer.shouldStep(now, kInterval);
    now += 5000;  // five seconds without a callback
    int steps = 0;
    for (int i = 0; i < 240; ++i, now += 1000.0 / 240.0) steps += pacer.shouldStep(now, kInterval) ? 1 : 0;
    EXPECT_LE(steps, 62) << "one second of a 240 Hz screen right after the stall";
    EXPECT_GE(steps, 59);
}

}  // namespace
