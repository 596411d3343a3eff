/*
 * Feeds reply texts to receiveNativeReply, as the native side would, and checks which callback
 * runs, what it is given, what the helper's own callbacks post and what goes to stderr when a text
 * is refused. A reply is checked for nesting depth, parsed, and matched by name against the
 * registrations in the shared MessageBridge; the callback then gets the params as an engine Value.
 * The helper's callbacks are found only after initCallbacks, so tests that expect a post call it
 * first. The fixture's notifications list collects the posts and is cleared wherever a test checks
 * several replies in turn.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/reader.h>

#include "BridgeFixture.h"
#include "bridge/BridgeValueMapping.h"
#include "bridge/MessageBridge.h"
#include "bridge/NativeEntryPoint.h"

namespace {

using bridgetest::BridgeTest;
using bridgetest::Posted;
using engine::Value;
using numora::MessageBridge;
using numora::bridge::receiveNativeReply;

// One reply to the helper's own callbacks, with the complete list of posts it must cause.
struct ReplyCase {
    const char* label;
    const char* reply;
    // Empty when the reply must be ignored. The banner and reward callbacks need a map: without
    // params, or with an array or number, the banner one posts nothing, while a map that lacks the
    // member, or holds null for it, posts 0. Values beyond float are clamped, so 1e300 arrives as
    // the largest float. The two fetch callbacks post the same thing whatever the params are.
    std::vector<Posted> posted;
};

// Every reply the helper's own callbacks take, and what each posts.
const ReplyCase kHelperReplies[] = {
    {"banner height",
     R"({"calling_method_name":"bannerLoadCallback","calling_method_params":{"h":50}})",
     {{"bannerLoad", true, 50.0f}}},
    {"banner without params", R"({"calling_method_name":"bannerLoadCallback"})", {}},
    {"banner with empty map",
     R"({"calling_method_name":"bannerLoadCallback","calling_method_params":{}})",
     {{"bannerLoad", true, 0.0f}}},
    {"banner with real",
     R"({"calling_method_name":"bannerLoadCallback","calling_method_params":{"h":32.5}})",
     {{"bannerLoad", true, 32.5f}}},
    {"banner with null h",
     R"({"calling_method_name":"bannerLoadCallback","calling_method_params":{"h":null}})",
     {{"bannerLoad", true, 0.0f}}},
    {"banner with array", R"({"calling_method_name":"bannerLoadCallback","calling_method_params":[50]})", {}},
    {"banner with number", R"({"calling_method_name":"bannerLoadCallback","calling_method_params":50})", {}},
    {"banner with huge h",
     R"({"calling_method_name":"bannerLoadCallback","calling_method_params":{"h":1e300}})",
     {{"bannerLoad", true, std::numeric_limits<float>::max()}}},
    {"banner with huge integer",
     R"({"calling_method_name":"bannerLoadCallback","calling_method_params":{"h":-99999999999999999999999}})",
     {{"bannerLoad", true, -1e23f}}},
    {"fetch completed",
     R"({"calling_method_name":"unityAdsFetchCompletedCallback","calling_method_params":7})",
     {{"unityAdsFetchCompleted", false, 0.0f}}},
    {"fetch failed without params",
     R"({"calling_method_name":"unityAdsFetchFailedCallback"})",
     {{"unityAdsFetchFailed", false, 0.0f}}},
    {"fetch failed with a string",
     R"({"calling_method_name":"unityAdsFetchFailedCallback","calling_method_params":"x"})",
     {{"unityAdsFetchFailed", false, 0.0f}}},
    {"fetch failed with a map",
     R"({"calling_method_name":"unityAdsFetchFailedCallback","calling_method_params":{"a":[1]}})",
     {{"unityAdsFetchFailed", false, 0.0f}}},
    {"reward",
     R"({"calling_method_name":"unityAdsRewardCallback","calling_method_params":{"reward":3}})",
     {{"unityAdsRewardCallback", true, 3.0f}}},
    {"reward missing",
     R"({"calling_method_name":"unityAdsRewardCallback","calling_method_params":{"h":3}})",
     {{"unityAdsRewardCallback", true, 0.0f}}},
    {"reward without params", R"({"calling_method_name":"unityAdsRewardCallback"})", {}},
    {"unknown name", R"({"calling_method_name":"noSuchCallback","calling_method_params":{"h":1}})", {}},
    {"no name", R"({"calling_method_params":{"h":50}})", {}},
    {"name not a string", R"({"calling_method_name":5,"calling_method_params":{"h":50}})", {}},
    {"root is an array", R"(["bannerLoadCallback",{"h":50}])", {}},
    {"root is a string", R"("bannerLoadCallback")", {}},
};

TEST_F(BridgeTest, EveryHelperReplyPostsWhatItShould) {
    helper.initCallbacks();
    for (const ReplyCase& c : kHelperReplies) {
        SCOPED_TRACE(c.label);
        notifications.clear();
        testing::internal::CaptureStderr();
        receiveNativeReply(c.reply);
        // All of these texts are valid JSON, so even a reply that is ignored, such as one with an
        // unknown name, must leave no line.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(notifications, c.posted);
    }
    // Handling a reply sends nothing back to the native side.
    EXPECT_EQ(receiver.size(), 0u);
}

// Callbacks passed in by a caller get the params as they were decoded, whatever their kind, and
// nothing is posted on their behalf. The node is null even though the helper was given as target.
TEST_F(BridgeTest, CallerCallbacksGetTheValueUnchangedAndANullNode) {
    struct Call {
        engine::Node* sender;
        Value value;
    };
    std::vector<Call> friends, banner, ads;
    helper.getFriendsScoreAndNames(
        0,
        [&](engine::Node* s, const Value& v) {
            friends.push_back({s, v});
        },
        &helper);
    helper.getBannerH([&](engine::Node* s, const Value& v) { banner.push_back({s, v}); }, &helper);
    helper.canShowAds([&](engine::Node* s, const Value& v) { ads.push_back({s, v}); }, &helper);

    receiveNativeReply(
        R"({"calling_method_name":"getFriendsScoreCallback","calling_method_params":[{"name":"Ann","score":12}]})");
    receiveNativeReply(R"({"calling_method_name":"getBannerHCallback","calling_method_params":"tall"})");
    // Without params the caller's callback still runs and gets a null Value, whereas the helper's
    // banner callback posts nothing in that case.
    receiveNativeReply(R"({"calling_method_name":"canShowAdsCallback"})");

    ASSERT_EQ(friends.size(), 1u);
    engine::ValueMap ann;
    ann["name"] = Value("Ann");
    ann["score"] = Value(12);
    EXPECT_EQ(friends[0].sender, nullptr);
    EXPECT_EQ(friends[0].value, Value(engine::ValueVector{Value(ann)}));
    ASSERT_EQ(banner.size(), 1u);
    EXPECT_EQ(banner[0].value, Value("tall"));
    ASSERT_EQ(ads.size(), 1u);
    EXPECT_TRUE(ads[0].value.isNull());
    EXPECT_TRUE(notifications.empty());
}

// Lookup goes by name alone, in order of registration. Group and target play no part: the entry in
// group "other" with a null target wins over the later one in the helper's group.
TEST_F(BridgeTest, OnlyTheFirstRegistrationOfANameRuns) {
    std::vector<std::string> runs;
    auto& bridge = MessageBridge::shared();
    bridge.registerCallback(
        "other", "x", [&](engine::Node*, const Value&) { runs.push_back("other:first"); }, nullptr);
    bridge.registerCallback(
        "QVHelperSelectors", "x", [&](engine::Node*, const Value&) { runs.push_back("second"); }, &helper);
    bridge.registerCallback(
        "QVHelperSelectors", "y", [&](engine::Node*, const Value&) { runs.push_back("y"); }, nullptr);

    receiveNativeReply(R"({"calling_method_name":"x"})");
    receiveNativeReply(R"({"calling_method_name":"y"})");
    receiveNativeReply(R"({"calling_method_name":"x","calling_method_params":1})");
    // Running does not use up a registration, so the first "x" answers both replies.
    EXPECT_EQ(runs, (std::vector<std::string>{"other:first", "y", "other:first"}));

    // Two getBannerH requests: the reply reaches the first caller only.
    std::vector<int> bannerRuns;
    helper.getBannerH([&](engine::Node*, const Value&) { bannerRuns.push_back(1); }, nullptr);
    // Asking again adds an entry behind the first one and does not replace it.
    helper.getBannerH([&](engine::Node*, const Value&) { bannerRuns.push_back(2); }, nullptr);
    receiveNativeReply(R"({"calling_method_name":"getBannerHCallback","calling_method_params":{"h":50}})");
    EXPECT_EQ(bannerRuns, std::vector<int>{1});
}

// A native side that answers from inside the send still reaches the caller: the callback is
// registered before the request leaves.
TEST_F(BridgeTest, ARequestWithACallbackRegistersBeforeSending) {
    // Answers from inside receive, while the request method is still on the call stack. It takes
    // the callback's name from the request's params and sends the request's own name back as the
    // value, so the collected answers tell which request each reply belonged to.
    struct AnswerAtOnce : numora::MessageReceiver {
        void receive(const std::string& json) override {
            Json::Value root;
            Json::Reader().parse(json, root, false);
            receiveNativeReply(
                MessageBridge::makeEnvelope(root["calling_method_params"]["callback"].asString(),
                                            Value(root["calling_method_name"].asString())));
        }
    } answering;
    MessageBridge::shared().setReceiver(&answering);
    std::vector<std::string> answers;
    auto record = [&answers](engine::Node*, const Value& v) { answers.push_back(v.asString()); };
    helper.getFriendsScoreAndNames(1, record, nullptr);
    helper.getBannerH(record, nullptr);
    helper.canShowAds(record, nullptr);
    // Had a request been sent before its callback was registered, the reply would have found no
    // entry and its answer would be absent here.
    EXPECT_EQ(answers,
              (std::vector<std::string>{"getFriendsScoreAndNamesReceiver", "getBannerH", "canShowAds"}));
}

TEST_F(BridgeTest, ADestroyedHelperLeavesNoCallbackBehind) {
    auto& bridge = MessageBridge::shared();
    // Has the surviving helper as target, so the end of the other helper must not touch it.
    bridge.registerCallback(
        "g", "kept", [](engine::Node*, const Value&) {}, &helper);
    {
        numora::QuorelFWHelper gone;
        gone.initCallbacks();
        // A caller's callback with its own target is not the helper's to drop.
        gone.getBannerH([](engine::Node*, const Value&) {}, nullptr);
        // One "kept", four from initCallbacks and one from getBannerH.
        ASSERT_EQ(bridge.getRegistrations().size(), 6u);
    }
    std::vector<std::string> left;
    for (const auto& registration : bridge.getRegistrations()) left.push_back(registration.name);
    // The four entries that had the destroyed helper as target are gone, and the remaining two
    // keep their order.
    EXPECT_EQ(left, (std::vector<std::string>{"kept", "getBannerHCallback"}));

    // With its entry removed the name is unknown, so the reply is dropped and no code of the
    // destroyed helper runs.
    receiveNativeReply(R"({"calling_method_name":"bannerLoadCallback","calling_method_params":{"h":50}})");
    EXPECT_TRUE(notifications.empty());
    // A live helper registered later is reached as usual.
    helper.initCallbacks();
    receiveNativeReply(R"({"calling_method_name":"bannerLoadCallback","calling_method_params":{"h":50}})");
    EXPECT_EQ(notifications, (std::vector<Posted>{{"bannerLoad", true, 50.0f}}));
    // Null does not stand for "entries without a target": the getBannerH entry has a null target
    // and stays. The count is "kept", that entry and the four just registered by the live helper.
    bridge.removeCallbacksForTarget(nullptr);
    EXPECT_EQ(bridge.getRegistrations().size(), 6u);
}

// Guards against the list of registrations changing under a running callback. The callback adds to
// the same list it was found in, so the bridge must not depend on references into that list
// staying valid during the call.
TEST_F(BridgeTest, ACallbackMayRegisterMoreWhileItRuns) {
    int nested = 0;
    auto& bridge = MessageBridge::shared();
    bridge.registerCallback(
        "g", "grow",
        [&](engine::Node*, const Value&) {
            // A hundred additions are enough to make a vector-like list move its elements while
            // the callback is running.
            for (int i = 0; i < 100; ++i)
                bridge.registerCallback(
                    "g", "more", [&](engine::Node*, const Value&) { ++nested; }, nullptr);
        },
        nullptr);
    receiveNativeReply(R"({"calling_method_name":"grow"})");
    receiveNativeReply(R"({"calling_method_name":"more"})");
    // "grow" itself and the hundred it added.
    EXPECT_EQ(bridge.getRegistrations().size(), 101u);
    // All hundred share one name, so the single reply runs just the first of them.
    EXPECT_EQ(nested, 1);
}

// The line number jsoncpp puts in its own formatted message ("* Line N, Column M").
int jsoncppLine(const std::string& text) {
    Json::Features features = Json::Features::all();
    // With comments off, a comment in front of a value is a syntax error, which is what the row
    // "comment before a value" expects.
    features.allowComments_ = false;
    Json::Reader reader(features);
    Json::Value root;
    reader.parse(text, root, false);
    const std::string formatted = reader.getFormattedErrorMessages();
    const std::string prefix = "* Line ";
    // No error, or a message in another form, gives -1, which cannot match a real line number in
    // the comparison.
    if (formatted.compare(0, prefix.size(), prefix) != 0) return -1;
    // atoi stops at the comma after the number.
    return std::atoi(formatted.c_str() + prefix.size());
}

// A text that fails to parse is refused as a whole: one line on stderr, no post, and the
// registrations stay as they were.
TEST_F(BridgeTest, AReplyThatIsNotJsonWritesOneLineAndChangesNothing) {
    struct Case {
        const char* label;
        std::string text;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"empty", "", "error: on line 1: Syntax error: value, object or array expected.\n"},
        {"plain words", "bannerLoadCallback",
         "error: on line 1: Syntax error: value, object or array expected.\n"},
        {"unclosed object", R"({"calling_method_name":"bannerLoadCallback")",
         "error: on line 1: Missing ',' or '}' in object declaration\n"},
        {"error on line 3", "{\n\"calling_method_name\":\n}",
         "error: on line 3: Syntax error: value, object or array expected.\n"},
        {"CRLF and CR line ends", "{\r\n\"a\":1,\r\"b\" 2}",
         "error: on line 3: Missing ':' after object member name\n"},
        {"comment before a value", R"({"calling_method_name":/* c */"bannerLoadCallback"})",
         "error: on line 1: Syntax error: value, object or array expected.\n"},
        {"number out of range",
         R"({"calling_method_name":"bannerLoadCallback","calling_method_params":{"h":1e999}})",
         "error: on line 1: '1e999' is not a number.\n"},
        {"bad escape", R"({"calling_method_name":"b\q"})",
         "error: on line 1: Bad escape sequence in string\n"},
    };
    // Registered so that a reply wrongly let through would show up as a post.
    helper.initCallbacks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        notifications.clear();
        testing::internal::CaptureStderr();
        receiveNativeReply(c.text);
        // The last check in this loop rebuilds the line with jsoncpp's own number. "error: on line
        // " is 15 characters long, so searching from index 15 skips the first colon and finds the
        // one after the number; the rest of the message is taken over from there.
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, c.line);
        EXPECT_TRUE(notifications.empty());
        // Our line is the parser's own.
        EXPECT_EQ(err,
                  "error: on line " + std::to_string(jsoncppLine(c.text)) + err.substr(err.find(':', 15)));
    }
    EXPECT_EQ(MessageBridge::shared().getRegistrations().size(), 4u);
}

TEST_F(BridgeTest, DeepNestingIsRefusedBeforeParsing) {
    helper.initCallbacks();
    // Puts depth openings and closings into member "x" of an otherwise valid banner reply, next to
    // h = 1. With "[" the result is valid JSON. With the object form the innermost member has no
    // value, so it is used only beyond the limit, where the text has to be refused before the
    // parser could complain about that.
    auto nested = [](int depth, const std::string& open, const std::string& close) {
        std::string text =
            R"({"calling_method_name":"bannerLoadCallback","calling_method_params":{"h":1,"x":)";
        for (int i = 0; i < depth; ++i) text += open;
        for (int i = 0; i < depth; ++i) text += close;
        return text + "}}";
    };
    // Two levels for the envelope and the params map; the limit is 64 in all.
    const int allowed = MessageBridge::kMaxReplyDepth - 2;

    testing::internal::CaptureStderr();
    receiveNativeReply(nested(allowed, "[", "]"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // A reply at the limit is handled in full, its value included.
    EXPECT_EQ(notifications, (std::vector<Posted>{{"bannerLoad", true, 1.0f}}));

    notifications.clear();
    for (const auto& [open, close] : {std::pair{"[", "]"}, std::pair{"{\"a\":", "}"}}) {
        testing::internal::CaptureStderr();
        // Arrays and objects count alike towards the depth.
        receiveNativeReply(nested(allowed + 1, open, close));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "error: on line 1: Nesting deeper than 64 levels.\n");
    }
    // Far beyond the parser's own stack limit.
    testing::internal::CaptureStderr();
    receiveNativeReply(std::string(200000, '['));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: on line 1: Nesting deeper than 64 levels.\n");
    // Comments after array items hide no nesting: each one here holds a closing bracket.
    std::string hidden;
    // Each piece opens an array for real and closes it only inside a comment. A scan that counted
    // the commented bracket would stay near depth 1, while the true depth grows to 2000.
    for (int i = 0; i < 2000; ++i) hidden += "[1/*]*/,";
    testing::internal::CaptureStderr();
    receiveNativeReply(hidden);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: on line 1: Nesting deeper than 64 levels.\n");
    // Brackets inside strings and comments are text, not nesting.
    notifications.clear();
    testing::internal::CaptureStderr();
    // A block comment with 100 braces and a line comment with 100 brackets, each well over the
    // limit if counted. Both stand before a member name, where a comment is accepted. The newline
    // ends the second one, so the params after it are still read.
    receiveNativeReply("{/* " + std::string(100, '{') + " */\"calling_method_name\":\"bannerLoadCallback\"," +
                       "// " + std::string(100, '[') + "\n\"calling_method_params\":{\"h\":3}}");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(notifications, (std::vector<Posted>{{"bannerLoad", true, 3.0f}}));
    notifications.clear();
    testing::internal::CaptureStderr();
    // After 500 brackets the string goes on with an escaped quote and a brace. A scan that took
    // that quote for the end of the string would misread what follows it.
    receiveNativeReply(R"({"calling_method_name":"bannerLoadCallback","calling_method_params":{"h":2,"s":")" +
                       std::string(500, '[') + R"(\"{"}})");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(notifications, (std::vector<Posted>{{"bannerLoad", true, 2.0f}}));
}

TEST(BridgeValueMapping, JsonRepliesMapToEngineValues) {
    struct Case {
        const char* label;
        const char* json;
        Value value;
    };
    engine::ValueMap map;
    map["a"] = Value(engine::ValueVector{Value(1), Value(2.5), Value("s"), Value(true), Value()});
    // An integer stays an int as long as it fits: 2147483647 does, while 2147483648 becomes a
    // double, as does -2147483649 on the other side. 18446744073709551616 is 2 to the power of 64,
    // which a double holds exactly, so comparing for equality is sound.
    const Case cases[] = {
        {"null", "null", Value()},
        {"integer", "-7", Value(-7)},
        {"largest int", "2147483647", Value(2147483647)},
        {"beyond int becomes double", "2147483648", Value(2147483648.0)},
        {"below int becomes double", "-2147483649", Value(-2147483649.0)},
        {"beyond 64 bits", "18446744073709551616", Value(18446744073709551616.0)},
        {"real", "0.25", Value(0.25)},
        {"real with integer value stays double", "50.0", Value(50.0)},
        {"false", "false", Value(false)},
        {"string with escapes", R"("\u00e9\ud83d\ude00")", Value("\xc3\xa9\xf0\x9f\x98\x80")},
        {"object and array", R"({"a":[1,2.5,"s",true,null]})", Value(map)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Json::Reader reader;
        Json::Value json;
        ASSERT_TRUE(reader.parse(c.json, json, false));
        Value value = numora::BridgeValueMapping::fromJson(json);
        // The type is checked apart from the value, so that 50.0 has to arrive as a double and not
        // as the integer 50.
        EXPECT_EQ(value.getType(), c.value.getType());
        EXPECT_EQ(value, c.value);
    }
}

// The C function takes a plain pointer, and null must be ignored without a post or a crash: after
// both calls there is one post, from the second. The reply then takes the same way to the helper's
// callback as in the tests above.
TEST_F(BridgeTest, TheCEntryPointDeliversAndIgnoresNull) {
    helper.initCallbacks();
    numora_bridge_receive_native_reply(nullptr);
    numora_bridge_receive_native_reply(
        R"({"calling_method_name":"bannerLoadCallback","calling_method_params":{"h":50}})");
    EXPECT_EQ(notifications, (std::vector<Posted>{{"bannerLoad", true, 50.0f}}));
}

}  // namespace
