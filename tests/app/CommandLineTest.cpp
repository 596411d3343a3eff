#include <gtest/gtest.h>

#include "app/CommandLine.h"

using numora::parseCommandLine;

TEST(CommandLine, DefaultsAndEveryOption) {
    auto plain = parseCommandLine({});
    EXPECT_EQ(plain.error, "");
    EXPECT_EQ(plain.options.windowWidth, 405);
    EXPECT_EQ(plain.options.windowHeight, 720);
    EXPECT_FALSE(plain.options.headless);
    EXPECT_FALSE(plain.options.seed.has_value());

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
}

TEST(CommandLine, BadInputIsNamedInTheError) {
    struct Case {
        std::vector<std::string> args;
        std::string errorContains;
    };
    const Case cases[] = {
        {{"--window", "big"}, "WIDTHxHEIGHT"},
        {{"--window", "10x10"}, "WIDTHxHEIGHT"},
        {{"--frames", "-3"}, "positive"},
        {{"--frames", "3x"}, "positive"},
        {{"--seed", "abc"}, "--seed"},
        {{"--data-dir"}, "needs a value"},
        {{"--fullscreen"}, "unknown option '--fullscreen'"},
    };
    for (const auto& c : cases) {
        auto r = parseCommandLine(c.args);
        EXPECT_NE(r.error.find(c.errorContains), std::string::npos) << r.error;
    }
}
