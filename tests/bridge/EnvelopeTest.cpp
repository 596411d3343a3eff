/*
 * Pins down the outgoing half of the bridge: the JSON text that a request on the helper hands to
 * the attached receiver, the callbacks a request registers on the way, and the conversion of
 * engine values to JSON. A request goes from the helper through the shared MessageBridge to the
 * fixture's receiver, whose recorded texts are compared as text. The bridge and the settings store
 * are reached through shared instances, so a test that swaps the receiver changes what later calls
 * in it see. The BridgeEnvelope tests call the conversions directly and need neither helper nor
 * receiver.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <json/writer.h>

#include "BridgeFixture.h"
#include "bridge/BridgeValueMapping.h"
#include "bridge/MessageBridge.h"
#include "bridge/QuorelFWHelper.h"
#include "engine/storage/SettingsStore.h"

namespace {

using bridgetest::BridgeTest;
using engine::Value;
using engine::ValueMap;
using numora::MessageBridge;
using numora::QuorelFWHelper;

// One row of the request table: a name for failure messages, the call to make, and the text the
// receiver must then hold.
struct RequestCase {
    const char* label;
    // Takes the helper as an argument because the table is built at namespace scope, before a test
    // and its fixture exist.
    std::function<void(QuorelFWHelper&)> request;
    // Compared as text and not as parsed JSON, so member order, spacing and the form of numbers
    // all count. The context of submitScore, for instance, has to be a quoted string:
    // 18446744073709551615 is more than a double can hold exactly, while score and leaderboard
    // stay plain numbers.
    const char* envelope;
};

// Every request and the exact text it sends. Members come out in byte order of their names.
const RequestCase kRequests[] = {
    {"didInit", [](QuorelFWHelper& h) { h.didInit(); }, R"({"calling_method_name":"didInitReceiver"})"},
    {"displayAlert", [](QuorelFWHelper& h) { h.displayAlert("T", "M"); },
     R"({"calling_method_name":"displayAlertReceiver","calling_method_params":{"message":"M","title":"T"}})"},
    {"openUrl", [](QuorelFWHelper& h) { h.openUrl("https://example.com/app?id=1&x=2"); },
     R"({"calling_method_name":"openUrlReceiver","calling_method_params":{"url":"https://example.com/app?id=1&x=2"}})"},
    {"share", [](QuorelFWHelper& h) { h.share("first", "second"); },
     R"({"calling_method_name":"shareReceiver","calling_method_params":{"message":"first","title":"second"}})"},
    {"backButtonPressed", [](QuorelFWHelper& h) { h.backButtonPressed(); },
     R"({"calling_method_name":"backButtonReceiver"})"},
    {"loginGameNetwork", [](QuorelFWHelper& h) { h.loginGameNetwork(); },
     R"({"calling_method_name":"loginGameNetworkReceiver"})"},
    {"submitScore", [](QuorelFWHelper& h) { h.submitScore(1234, 0, 0); },
     R"({"calling_method_name":"submitScoreReceiver","calling_method_params":{"context":"0","leaderboard":0,"score":1234}})"},
    {"submitScoreBigContext", [](QuorelFWHelper& h) { h.submitScore(-5, 1, 18446744073709551615ull); },
     R"({"calling_method_name":"submitScoreReceiver","calling_method_params":{"context":"18446744073709551615","leaderboard":1,"score":-5}})"},
    {"openLeaderboard", [](QuorelFWHelper& h) { h.openLeaderboard(1); },
     R"({"calling_method_name":"openLeaderboardReceiver","calling_method_params":{"leaderboard":1}})"},
    {"getFriendsScoreAndNames", [](QuorelFWHelper& h) { h.getFriendsScoreAndNames(3, {}, nullptr); },
     R"({"calling_method_name":"getFriendsScoreAndNamesReceiver","calling_method_params":{"callback":"getFriendsScoreCallback","leaderboard":3}})"},
    {"loadInterstitial", [](QuorelFWHelper& h) { h.loadInterstitial(); },
     R"({"calling_method_name":"loadInterstitial"})"},
    {"displayInterstitial", [](QuorelFWHelper& h) { h.displayInterstitial(); },
     R"({"calling_method_name":"displayInterstitial"})"},
    {"displayBannerTrue", [](QuorelFWHelper& h) { h.displayBanner(true); },
     R"({"calling_method_name":"displayBanner","calling_method_params":{"bottom":true}})"},
    {"displayBannerFalse", [](QuorelFWHelper& h) { h.displayBanner(false); },
     R"({"calling_method_name":"displayBanner","calling_method_params":{"bottom":false}})"},
    {"hideBanner", [](QuorelFWHelper& h) { h.hideBanner(); }, R"({"calling_method_name":"hideBanner"})"},
    {"getBannerH", [](QuorelFWHelper& h) { h.getBannerH({}, nullptr); },
     R"({"calling_method_name":"getBannerH","calling_method_params":{"callback":"getBannerHCallback"}})"},
    {"trackEvent", [](QuorelFWHelper& h) { h.trackEvent("Game", "Game Over: 7"); },
     R"({"calling_method_name":"trackEvent","calling_method_params":{"action":"Game Over: 7","category":"Game"}})"},
    {"canShowAds", [](QuorelFWHelper& h) { h.canShowAds({}, nullptr); },
     R"({"calling_method_name":"canShowAds","calling_method_params":{"callback":"canShowAdsCallback"}})"},
    {"showIncentVideo", [](QuorelFWHelper& h) { h.showIncentVideo(); },
     R"({"calling_method_name":"showIncentVideo"})"},
    {"scheduleLocalNotifications", [](QuorelFWHelper& h) { h.scheduleLocalNotifications(); },
     R"({"calling_method_name":"scheduleLocalNotifications"})"},
    {"showAppButtons", [](QuorelFWHelper& h) { h.showAppButtons(); },
     R"({"calling_method_name":"showAppButtons"})"},
    {"hideAppButtons", [](QuorelFWHelper& h) { h.hideAppButtons(); },
     R"({"calling_method_name":"hideAppButtons"})"},
    {"setAppButtonsPosition", [](QuorelFWHelper& h) { h.setAppButtonsPosition(engine::Vec2(12.5f, -3.0f)); },
     R"({"calling_method_name":"updateButtonsPositions"})"},
};

TEST_F(BridgeTest, EveryRequestSendsExactlyItsEnvelope) {
    for (const RequestCase& c : kRequests) {
        SCOPED_TRACE(c.label);
        // Starting each row from an empty recording makes the text at index 0 belong to this
        // request alone.
        receiver.clear();
        c.request(helper);
        // ASSERT and not EXPECT, because texts()[0] is read next and must exist. A failure here
        // ends the test, so the rows after it are not tried.
        ASSERT_EQ(receiver.size(), 1u);
        EXPECT_EQ(receiver.texts()[0], c.envelope);
    }
}

// A repeated name is added to the list and does not replace the earlier entry: canShowAds is
// called twice and takes up both index 2 and index 3.
TEST_F(BridgeTest, RequestsWithACallbackRegisterItFirstUnderTheFixedName) {
    int runs = 0;
    auto callback = [&runs](engine::Node*, const Value&) { ++runs; };
    engine::Node* target = &helper;
    helper.getFriendsScoreAndNames(0, callback, target);
    helper.getBannerH(callback, target);
    helper.canShowAds(callback, target);
    helper.canShowAds(callback, nullptr);

    const auto& registrations = MessageBridge::shared().getRegistrations();
    // Guards the indexed reads below.
    ASSERT_EQ(registrations.size(), 4u);
    const char* names[] = {"getFriendsScoreCallback", "getBannerHCallback", "canShowAdsCallback",
                           "canShowAdsCallback"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(registrations[i].group, "QVHelperSelectors");
        EXPECT_EQ(registrations[i].name, names[i]);
    }
    // The target is stored as the caller gave it, the helper for the first entry and null for the
    // last.
    EXPECT_EQ(registrations[0].target, target);
    EXPECT_EQ(registrations[3].target, nullptr);
}

TEST_F(BridgeTest, InitCallbacksRegistersTheFourRepliesInOrderOnTheHelper) {
    helper.initCallbacks();
    const auto& registrations = MessageBridge::shared().getRegistrations();
    ASSERT_EQ(registrations.size(), 4u);
    const char* names[] = {"bannerLoadCallback", "unityAdsFetchCompletedCallback",
                           "unityAdsFetchFailedCallback", "unityAdsRewardCallback"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(registrations[i].group, "QVHelperSelectors");
        EXPECT_EQ(registrations[i].name, names[i]);
        // The target ties an entry to its owner: when a helper is destroyed, the entries that name
        // it as target go with it.
        EXPECT_EQ(registrations[i].target, &helper);
    }
    // Registering concerns the bridge alone; nothing is sent to the native side.
    EXPECT_EQ(receiver.size(), 0u);
}

// The message for this request carries a name and no params, as the last row of the table shows,
// so the two coordinates travel through the settings store under these keys.
TEST_F(BridgeTest, ButtonPositionGoesThroughTheSettingsUnflushed) {
    helper.setAppButtonsPosition(engine::Vec2(12.5f, -3.0f));
    engine::SettingsStore& settings = engine::SettingsStore::shared();
    // 99 is the fallback for an absent key, so a missed write shows up as 99 and cannot pass for a
    // stored coordinate.
    EXPECT_FLOAT_EQ(settings.getFloatForKey("qv_appButtonsPositionX", 99.0f), 12.5f);
    EXPECT_FLOAT_EQ(settings.getFloatForKey("qv_appButtonsPositionY", 99.0f), -3.0f);
    // Not written to disk until someone flushes.
    settings.reload();
    // reload goes back to what the file holds, so a key set in memory alone disappears. Had the
    // request flushed the store, the key would still be found.
    EXPECT_FALSE(settings.hasKey("qv_appButtonsPositionX"));
}

TEST_F(BridgeTest, WithoutAReceiverMessagesAreDroppedSilently) {
    MessageBridge::shared().setReceiver(nullptr);
    helper.didInit();
    helper.trackEvent("Game", "Update");
    // Attaching the receiver again before counting also shows that the two messages were not held
    // back and delivered to it afterwards.
    MessageBridge::shared().setReceiver(&receiver);
    EXPECT_EQ(receiver.size(), 0u);
}

TEST_F(BridgeTest, AReceiverDestroyedWhileAttachedDetachesItself) {
    auto& bridge = MessageBridge::shared();
    { numora::RecordingReceiver detached; }
    // The receiver that came and went was not the attached one, so its end must leave the
    // fixture's receiver in place.
    EXPECT_EQ(bridge.getReceiver(), &receiver);
    {
        // Destroyed at the end of this block while the bridge still points to it; without
        // detaching, the next send would go through a dangling pointer.
        numora::RecordingReceiver attached;
        bridge.setReceiver(&attached);
    }
    // The slot becomes null; the receiver that was attached earlier does not come back by itself.
    EXPECT_EQ(bridge.getReceiver(), nullptr);
    helper.didInit();  // dropped, not sent to the receiver that is gone
    EXPECT_EQ(receiver.size(), 0u);
}

// Text outside ASCII leaves as \u escapes, exactly as jsoncpp writes a string with emitUTF8 off.
TEST(BridgeEnvelope, NonAsciiIsEscapedAsUtf16) {
    // text is UTF-8 input and escaped is the complete JSON string expected, quotes included. A
    // code point above U+FFFF needs two escapes: f0 9f 98 80 is U+1F600, less 0x10000 leaves
    // 0xF600, whose upper ten bits 0x3D and lower ten bits 0x200 are added to 0xD800 and 0xDC00,
    // giving d83d and de00. A byte that is not valid UTF-8 is replaced by U+FFFD.
    struct Case {
        const char* label;
        const char* text;
        const char* escaped;
    };
    const Case cases[] = {
        {"two-byte", "caf\xc3\xa9", R"("caf\u00e9")"},
        {"three-byte", "\xe2\x82\xac 5", R"("\u20ac 5")"},
        {"beyond the BMP", "\xf0\x9f\x98\x80", R"("\ud83d\ude00")"},
        {"control characters", "a\tb\n\x01", R"("a\tb\n\u0001")"},
        {"quote and backslash, slash kept", "\"\\/", R"("\"\\/")"},
        {"invalid byte", "x\xff", R"("x\ufffd")"},
    };
    Json::StreamWriterBuilder jsoncppAscii;
    // Empty indentation keeps jsoncpp's output on one line without added spaces.
    jsoncppAscii["indentation"] = "";
    jsoncppAscii["emitUTF8"] = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string envelope = MessageBridge::makeEnvelope("n", Value(c.text));
        EXPECT_EQ(envelope,
                  std::string(R"({"calling_method_name":"n","calling_method_params":)") + c.escaped + "}");
        // Holds the table itself against the library, so a wrongly typed expectation is caught
        // here.
        EXPECT_EQ(std::string(c.escaped), Json::writeString(jsoncppAscii, Json::Value(c.text)));
        for (char byte : envelope) EXPECT_LT(static_cast<unsigned char>(byte), 0x80u);
    }
    // The message name is escaped the same way.
    EXPECT_EQ(MessageBridge::makeEnvelope("\xc3\xa9", Value()), R"({"calling_method_name":"\u00e9"})");
}

TEST(BridgeEnvelope, EveryEngineValueKindMapsToJson) {
    ValueMap inner;
    // The null at the end has to keep its place in the array as null and not be dropped.
    inner["k"] = Value(engine::ValueVector{Value(1), Value(true), Value("s"), Value()});
    engine::ValueMapIntKey byNumber;
    // JSON member names are strings, so the integer key 7 must come out as "7".
    byNumber[7] = Value(-2);
    struct Case {
        const char* label;
        Value value;
        const char* json;
    };
    // 0.5 and 2.25 are exact in binary, so widening and printing add no stray digits. Infinity and
    // NaN have no form in JSON and become null.
    const Case cases[] = {
        {"byte", Value(static_cast<unsigned char>(200)), "200"},
        {"integer", Value(-42), "-42"},
        {"float widened exactly", Value(0.5f), "0.5"},
        {"double", Value(2.25), "2.25"},
        {"infinite double", Value(std::numeric_limits<double>::infinity()), "null"},
        {"nan float", Value(std::nanf("")), "null"},
        {"boolean", Value(false), "false"},
        {"empty string", Value(""), R"("")"},
        {"empty vector", Value(engine::ValueVector{}), "[]"},
        {"empty map", Value(ValueMap{}), "{}"},
        {"nested map and vector", Value(inner), R"({"k":[1,true,"s",null]})"},
        {"int-key map", Value(byNumber), R"({"7":-2})"},
    };
    Json::FastWriter writer;
    // FastWriter normally ends its text with a newline, which would make each comparison below
    // fail.
    writer.omitEndingLineFeed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(writer.write(numora::BridgeValueMapping::toJson(c.value)), c.json);
    }
}

}  // namespace
