/*
 * Captures log lines through a sink and checks that tag and formatted text arrive whole, whether
 * empty or 2001 characters long.
 */
#include <gtest/gtest.h>

#include "engine/base/Log.h"

using engine::Log;

TEST(Log, SinkGetsTagAndWholeMessageOfAnyLength) {
    std::vector<std::pair<std::string, std::string>> lines;
    Log::setSink(
        [&](const std::string& tag, const std::string& message) { lines.emplace_back(tag, message); });
    std::string longText(2000, 'x');
    ENGINE_LOG("main", "score %d of %s", 42, "game");
    ENGINE_LOG("files", "%s!", longText.c_str());
    ENGINE_LOG("empty", "%s", "");
    // The sink holds a reference to the local vector, so it must be removed before the test
    // returns.
    Log::setSink(nullptr);
    ENGINE_LOG("main", "not seen");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (std::pair<std::string, std::string>{"main", "score 42 of game"}));
    EXPECT_EQ(lines[1].second, longText + "!");
    EXPECT_EQ(lines[2].second, "");
}
