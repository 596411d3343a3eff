#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BridgeFixture.h"
#include "bridge/MessageBridge.h"
#include "bridge/NativeEntryPoint.h"
#include "bridge/WebNativeSide.h"

namespace {

using bridgetest::BridgeTest;
using engine::Value;
using numora::MessageBridge;
using numora::WebNativeSide;

// A page as the browser build sees it: its console, and a host hook that can be taken away.
struct FakePage {
    std::vector<std::string> console;
    std::vector<std::string> hooked;
    bool hasHook = false;

    WebNativeSide::Page page() {
        return WebNativeSide::Page{[this](const std::string& line) { console.push_back(line); },
                                   [this](const std::string& json) {
                                       if (!hasHook) return false;
                                       hooked.push_back(json);
                                       return true;
                                   }};
    }
};

class WebNativeSideTest : public BridgeTest {
  protected:
    void SetUp() override {
        BridgeTest::SetUp();
        MessageBridge::shared().setReceiver(&web);
    }
    FakePage fake;
    WebNativeSide web{fake.page()};
    std::vector<std::string> answers;
    numora::MessageBridge::Callback record() {
        return [this](engine::Node*, const Value& value) { answers.push_back(value.getDescription()); };
    }
};

// A bare page: every message is on the console, and the questions are answered as on the desktop,
// on the next pump only.
TEST_F(WebNativeSideTest, WithoutAHookEveryMessageIsLoggedAndAnsweredLikeTheDesktop) {
    helper.didInit();
    helper.canShowAds(record(), &helper);
    ASSERT_EQ(fake.console.size(), 2u);
    EXPECT_EQ(fake.console[0],
              std::string(WebNativeSide::kConsolePrefix) + R"({"calling_method_name":"didInitReceiver"})");
    EXPECT_NE(fake.console[1].find("\"calling_method_name\":\"canShowAds\""), std::string::npos);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(web.pump(), 1u);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], Value(engine::ValueMap{{"canShowAds", Value(false)}}).getDescription());
}

// A host page's hook takes every message (still logged) and answers through the exported entry
// point; the desktop answers are not given on top.
TEST_F(WebNativeSideTest, AHostHookGetsTheMessagesAndAnswersThroughTheEntryPoint) {
    fake.hasHook = true;
    helper.canShowAds(record(), &helper);
    ASSERT_EQ(fake.hooked.size(), 1u);
    EXPECT_EQ(fake.hooked[0],
              std::string(fake.console.at(0)).substr(std::string(WebNativeSide::kConsolePrefix).size()));
    EXPECT_EQ(web.pump(), 0u);
    EXPECT_TRUE(answers.empty());

    numora_bridge_receive_native_reply(R"({"calling_method_name":"canShowAdsCallback",)"
                                       R"("calling_method_params":{"canShowAds":true}})");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], Value(engine::ValueMap{{"canShowAds", Value(true)}}).getDescription());

    // The host page removed its hook: the page answers on its own again.
    fake.hasHook = false;
    helper.canShowAds(record(), &helper);
    EXPECT_EQ(fake.hooked.size(), 1u);
    EXPECT_EQ(web.pump(), 1u);
    EXPECT_EQ(answers.size(), 2u);
}

}  // namespace
