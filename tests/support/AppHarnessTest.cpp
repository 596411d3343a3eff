#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/Button.h"
#include "screens/MenuNode.h"
#include "support/AppHarness.h"

namespace {

using testsupport::AppHarness;

// Two runs of the program on one data folder: the frames restart at 0, so only the launch tells
// their messages and sounds apart.
TEST(AppHarnessRecorders, EachLaunchIsMarkedAndItsFramesCountFromZero) {
    AppHarness h(1, 400, 600);
    EXPECT_EQ(h.launches(), 0);
    ASSERT_TRUE(h.launch());
    h.wait(1.0);
    h.tapNode(h.menu().getSoundButton());  // a click, and an event
    const long firstRunFrames = h.frame();
    h.quit();
    ASSERT_TRUE(h.launch());
    EXPECT_EQ(h.launches(), 2);
    h.step(3);
    h.tapNode(h.menu().getSoundButton());  // sound back on: a click, and an event

    auto& messages = h.messages();
    const auto first = messages.ofLaunch(1), second = messages.ofLaunch(2);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(first.size() + second.size(), messages.size());
    EXPECT_EQ(first.front().name(), "didInitReceiver");
    EXPECT_EQ(second.front().name(), "didInitReceiver");
    for (const auto& m : first) EXPECT_EQ(m.launch, 1);
    for (const auto& m : second) {
        EXPECT_EQ(m.launch, 2);
        EXPECT_LE(m.frame, 6);  // counted from the second launch, not on from the first run's
    }
    EXPECT_GT(firstRunFrames, 60);
    EXPECT_TRUE(messages.ofLaunch(3).empty());

    const auto& events = messages.named("trackEvent");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].launch, 1);
    EXPECT_EQ(events[1].launch, 2);
    EXPECT_EQ(messages.events(), (std::vector<std::string>{"Button/Audio Off", "Button/Audio On"}));

    const auto clicks = h.sounds().audibleOfLaunch(2);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].file, "fx_click.wav");
    EXPECT_EQ(clicks[0].launch, 2);
    EXPECT_LE(clicks[0].frame, 6);
    EXPECT_EQ(h.sounds().audibleOfLaunch(1).size(), 1u);
}

// The begin of one call and the end of another walk the same sequence, and a reference taken
// before later messages sees them.
TEST(AppHarnessRecorders, ViewsAreTheRecordersOwnSequencesNotCopies) {
    AppHarness h(1, 400, 600);
    ASSERT_TRUE(h.launch());
    h.wait(1.0);
    auto& messages = h.messages();
    const auto& tracked = messages.named("trackEvent");
    EXPECT_TRUE(tracked.empty());
    h.tapNode(h.menu().getSoundButton());
    h.tapNode(h.menu().getSoundButton());

    EXPECT_EQ(&messages.named("trackEvent"), &tracked);
    EXPECT_EQ(tracked.size(), 2u);
    EXPECT_EQ(std::distance(messages.named("trackEvent").begin(), messages.named("trackEvent").end()), 2);
    EXPECT_EQ(std::distance(messages.events().begin(), messages.events().end()), 2);
    EXPECT_EQ(&h.sounds().audible(), &h.sounds().audible());
    EXPECT_EQ(std::distance(h.sounds().audible().begin(), h.sounds().audible().end()), 2);
    std::size_t walked = 0;
    for (auto it = messages.ofLaunch(1).begin(); it != messages.ofLaunch(1).end(); ++it) ++walked;
    EXPECT_EQ(walked, messages.size());

    messages.clear();
    EXPECT_EQ(&messages.named("trackEvent"), &tracked);
    EXPECT_TRUE(tracked.empty());
    EXPECT_TRUE(messages.events().empty());
    h.tapNode(h.menu().getSoundButton());
    EXPECT_EQ(tracked.size(), 1u);
}

}  // namespace
