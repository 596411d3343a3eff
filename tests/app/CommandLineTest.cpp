/*
 * Passes argument lists, without a program name, to parseCommandLine and checks the options and
 * the error text that come back. An empty error means success, so the tests look at it before they
 * trust the options. Accepted and refused window sizes are tested on both sides of each limit.
 */
#include <gtest/gtest.h>

#include "app/CommandLine.h"

using numora::parseCommandLine;

TEST(CommandLine, DefaultsAndEveryOption) {
    auto plain = parseCommandLine({});
    EXPECT_EQ(plain.error, "");
    EXPECT_EQ(plain.options.windowWidth, 405);
    EXPECT_EQ(plain.options.windowHeight, 720);
    EXPECT_FALSE(plain.options.headless);
    // The seed is optional, so a run without one can be told from a run given any number.
    EXPECT_FALSE(plain.options.seed.has_value());

    // The values differ from one another, so an option stored in the wrong field would show.
    // --headless has to be here, because --screenshot is refused without it.
    auto full =
        parseCommandLine({"--window", "540x960", "--data-dir", "/tmp/d", "--assets-dir", "/tmp/a",
                          "--headless", "--frames", "120", "--screenshot", "/tmp/s.png", "--seed", "42",
                          "--bridge-log", "/tmp/b.jsonl", "--verbose", "--script", "/tmp/s.txt"});
    ASSERT_EQ(full.error, "");
    const auto& o = full.options;
    EXPECT_EQ(o.windowWidth, 540);
    EXPECT_EQ(o.windowHeight, 960);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.assetsDir, "/tmp/a");
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 120);
    EXPECT_EQ(o.screenshot, "/tmp/s.png");
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.bridgeLog, "/tmp/b.jsonl");
    EXPECT_TRUE(o.verbose);
    EXPECT_EQ(o.script, "/tmp/s.txt");

    // Tested together because --fast-bot alone is an error.
    auto bot = parseCommandLine({"--autoplay", "--fast-bot"});
    ASSERT_EQ(bot.error, "");
    EXPECT_TRUE(bot.options.autoplay && bot.options.fastBot);
}

TEST(CommandLine, BadInputIsNamedInTheError) {
    struct Case {
        std::vector<std::string> args;
        std::string errorContains;
    };
    // The first case expects control bytes to come back spelled out as \x1b and \x07, so that
    // printing the error can't drive the terminal. The window cases sit one step outside the
    // limits: 63 is just too small and 8193 just too large. For --frames, "3x" shows that trailing
    // characters are refused, not dropped.
    const Case cases[] = {
        {{"--scores-url", "\x1b]0;x\x07"}, "got \"\\x1b]0;x\\x07\""},
        {{"--window", "big"}, "WIDTHxHEIGHT"},
        {{"--window", "10x10"}, "WIDTHxHEIGHT"},
        {{"--window", "63x64"}, "WIDTHxHEIGHT"},
        {{"--window", "64x8193"}, "WIDTHxHEIGHT"},
        {{"--frames", "-3"}, "positive"},
        {{"--frames", "0"}, "positive"},
        {{"--frames", "3x"}, "positive"},
        {{"--seed", "abc"}, "--seed"},
        {{"--data-dir"}, "needs a value"},
        {{"--fullscreen"}, "unknown option '--fullscreen'"},
        // An empty name would be ignored, or mean the working folder.
        {{"--headless", "--screenshot", ""}, "--screenshot needs a non-empty file name"},
        {{"--bridge-log", ""}, "--bridge-log needs a non-empty file name"},
        {{"--data-dir", ""}, "--data-dir needs a non-empty folder name"},
        {{"--assets-dir", ""}, "--assets-dir needs a non-empty folder name"},
        {{"--script", ""}, "--script needs a non-empty file name"},
        {{"--headless", "--record", ""}, "--record needs a non-empty file name"},
        {{"--headless", "--replay", ""}, "--replay needs a non-empty file name"},
        // Only the offscreen run has a last frame to save.
        {{"--screenshot", "shot.png"}, "--screenshot works only with --headless"},
        // A pace with no bot to take it.
        {{"--fast-bot"}, "use it with --autoplay"},
    };
    for (const auto& c : cases) {
        auto r = parseCommandLine(c.args);
        // Looks for a fragment, so the rest of the message can be reworded without breaking the
        // test.
        EXPECT_NE(r.error.find(c.errorContains), std::string::npos) << r.error;
    }
}

TEST(CommandLine, WindowAndFrameEdgesAreAccepted) {
    // Both limits, 64 and 8192, are themselves allowed, for width and height separately. The 600
    // in the first two rows is the frame count when --frames is absent.
    const struct {
        std::vector<std::string> args;
        int width, height, frames;
    } cases[] = {
        {{"--window", "64x64"}, 64, 64, 600},
        {{"--window", "8192x8192"}, 8192, 8192, 600},
        {{"--window", "64x8192", "--frames", "1"}, 64, 8192, 1},
    };
    for (const auto& c : cases) {
        auto r = parseCommandLine(c.args);
        // The label is the window size, so each row must start with --window and its value.
        ASSERT_EQ(r.error, "") << c.args[1];
        EXPECT_EQ(r.options.windowWidth, c.width);
        EXPECT_EQ(r.options.windowHeight, c.height);
        EXPECT_EQ(r.options.frames, c.frames);
    }
}
