// The one path scripted input takes to the game: each event handed to the dispatcher just before
// the frame it names, in frame order, none lost.
#include <gtest/gtest.h>

#include <vector>

#include "drive/InputFeed.h"
#include "engine/scene/input/EventDispatcher.h"
#include "support/EngineSandbox.h"

namespace {

using numora::InputEvent;
using numora::InputFeed;

class InputFeedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::EventDispatcher::shared().setDeliveryObserver(
            [this](const engine::EventDispatcher::DeliveredEvent& e) { delivered.push_back(e); });
    }
    void TearDown() override { engine::EventDispatcher::shared().setDeliveryObserver(nullptr); }
    // What reaches the game in the frame after `frame`: the feed's afterFrame, then the frame's
    // dispatch.
    std::vector<engine::EventDispatcher::DeliveredEvent> frameAfter(InputFeed& feed, uint64_t frame) {
        delivered.clear();
        feed.afterFrame(frame);
        engine::EventDispatcher::shared().dispatchQueued(nullptr);
        return delivered;
    }
    testsupport::EngineSandbox sandbox;
    std::vector<engine::EventDispatcher::DeliveredEvent> delivered;
};

TEST_F(InputFeedTest, DeliversEachEventJustBeforeItsFrameInFrameOrder) {
    InputFeed feed;
    feed.addTouch(5, engine::TouchPhase::ENDED, 2, {5, 5});
    feed.addTouch(3, engine::TouchPhase::BEGAN, 1, {3, 3});
    feed.addTouch(5, engine::TouchPhase::BEGAN, 3, {6, 6});  // after the first event of frame 5
    InputEvent key;
    key.frame = 3;
    key.kind = InputEvent::Kind::Key;
    key.key = engine::KeyCode::BACK;
    feed.add(key);
    EXPECT_EQ(feed.lastFrame(), 5u);

    EXPECT_TRUE(frameAfter(feed, 0).empty());
    EXPECT_TRUE(frameAfter(feed, 1).empty());
    auto third = frameAfter(feed, 2);
    ASSERT_EQ(third.size(), 2u);
    EXPECT_EQ(third[0].touchId, 1);
    EXPECT_TRUE(third[1].isKey);
    EXPECT_EQ(third[1].key, engine::KeyCode::BACK);
    EXPECT_TRUE(frameAfter(feed, 3).empty());
    auto fifth = frameAfter(feed, 4);
    ASSERT_EQ(fifth.size(), 2u);
    EXPECT_EQ(fifth[0].touchId, 2);
    EXPECT_EQ(fifth[0].phase, engine::TouchPhase::ENDED);
    EXPECT_EQ(fifth[1].touchId, 3);
    EXPECT_TRUE(feed.empty());
}

// An event added for a frame that has passed goes out at once rather than never.
TEST_F(InputFeedTest, ALateEventIsDeliveredAtTheNextFrame) {
    InputFeed feed;
    EXPECT_TRUE(frameAfter(feed, 10).empty());
    feed.addTouch(4, engine::TouchPhase::BEGAN, 1, {1, 2});
    auto next = frameAfter(feed, 10);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].location, engine::Vec2(1, 2));
}

// A feed that runs for hours forgets what it delivered, and still delivers everything in order.
TEST_F(InputFeedTest, ALongRunLosesNothing) {
    InputFeed feed;
    const int count = 10000;
    for (int i = 1; i <= count; ++i)
        feed.addTouch(static_cast<uint64_t>(i), engine::TouchPhase::MOVED, i, {0, 0});
    std::vector<int> seen;
    for (uint64_t frame = 0; frame < static_cast<uint64_t>(count); ++frame) {
        for (const auto& e : frameAfter(feed, frame)) seen.push_back(e.touchId);
        // Added late, for a frame whose events have gone out: it follows them.
        if (frame == 5000) feed.addTouch(5001, engine::TouchPhase::CANCELLED, -1, {0, 0});
    }
    std::vector<int> expected;
    for (int i = 1; i <= count; ++i) {
        expected.push_back(i);
        if (i == 5001) expected.push_back(-1);
    }
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(feed.empty());
}

}  // namespace
