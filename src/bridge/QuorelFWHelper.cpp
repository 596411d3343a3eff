/*
 * Turns method calls into named bridge messages and named replies into engine notifications.
 * Requests without an answer go through send(); those with one go through sendWithCallback(),
 * which hands the reply's value to the caller's own callback. The four callbacks from
 * initCallbacks() serve replies that no request here names, and they post to the
 * NotificationCenter, so listeners need no link to this class. Message, parameter and callback
 * names are plain text shared with the native side, so changing one here alone breaks the
 * exchange.
 */
#include "bridge/QuorelFWHelper.h"

#include <cmath>
#include <limits>
#include <utility>

#include "engine/base/BoxedFloat.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/storage/SettingsStore.h"

namespace numora {

using engine::Value;
using engine::ValueMap;

namespace {

constexpr const char* kTag = "QuorelFWHelper";

// The default is a null Value, which makes the bridge leave the params out of the envelope.
void send(const char* name, const Value& params = Value()) {
    MessageBridge::shared().sendMessage(name, params);
}

void send(const char* name, ValueMap params) { send(name, Value(std::move(params))); }

// A request that expects an answer: the caller's callback is registered under `callbackName`
// first, then the request goes out naming that callback after its other parameters.
void sendWithCallback(const char* name, const char* callbackName, ValueMap params,
                      QuorelFWHelper::Callback callback, engine::Node* target) {
    // Registering comes first because sending is synchronous: a receiver that replied during the
    // send would otherwise find no callback. The target is not retained, so a target that goes
    // away must remove its registrations from the bridge.
    MessageBridge::shared().registerCallback(QuorelFWHelper::kCallbackGroup, callbackName,
                                             std::move(callback), target);
    // Tells the native side which name to put in its reply's envelope.
    params["callback"] = Value(callbackName);
    send(name, std::move(params));
}

// A reply's number as a float without relying on an out-of-range conversion: hostile replies can
// carry numbers far beyond float.
float toFloat(const Value& value) {
    double number = value.asDouble();
    // NaN would pass both range tests below, since every comparison with it is false, so it is
    // turned into 0 here.
    if (std::isnan(number)) return 0.0f;
    constexpr double kMax = std::numeric_limits<float>::max();
    // A reply of 1e300 becomes the largest float, about 3.4e38, and -1e300 its negative;
    // infinities are clamped the same way.
    if (number > kMax) return std::numeric_limits<float>::max();
    if (number < -kMax) return -std::numeric_limits<float>::max();
    return static_cast<float>(number);
}

// The float of member `key` of a map value, posted under `notification`; nothing when not a map.
void postMapMember(const Value& value, const char* key, const char* notification) {
    // A reply of another type ends here, so listeners hear nothing at all rather than a made-up
    // number.
    if (value.getType() != Value::Type::MAP) return;
    ValueMap map = value.asValueMap();
    float number = toFloat(engine::valueForKey(map, key));
    engine::NotificationCenter::shared().postNotification(notification, engine::BoxedFloat::create(number));
}

}  // namespace

// The callbacks initCallbacks() registers are bound to this object; a reply after it is gone
// (tests, app shutdown) must find nothing rather than call into freed memory.
QuorelFWHelper::~QuorelFWHelper() { MessageBridge::shared().removeCallbacksForTarget(this); }

// [SECTION] Requests

void QuorelFWHelper::didInit() { send("didInitReceiver"); }

// The strings are taken by value and moved into the map, so a caller that passes temporaries pays
// for no copy.
void QuorelFWHelper::displayAlert(std::string title, std::string message) {
    ValueMap params;
    params["title"] = Value(std::move(title));
    params["message"] = Value(std::move(message));
    send("displayAlertReceiver", std::move(params));
}

void QuorelFWHelper::openUrl(std::string url) {
    ValueMap params;
    params["url"] = Value(std::move(url));
    send("openUrlReceiver", std::move(params));
}

void QuorelFWHelper::share(std::string message, std::string title) {
    ValueMap params;
    params["message"] = Value(std::move(message));
    params["title"] = Value(std::move(title));
    send("shareReceiver", std::move(params));
}

void QuorelFWHelper::backButtonPressed() { send("backButtonReceiver"); }

void QuorelFWHelper::loginGameNetwork() { send("loginGameNetworkReceiver"); }

void QuorelFWHelper::submitScore(int score, int leaderboard, std::uint64_t context) {
    ValueMap params;
    params["leaderboard"] = Value(leaderboard);
    params["score"] = Value(score);
    // As a JSON number read into a double, 18446744073709551615 would come back as
    // 18446744073709551616; text keeps every digit.
    params["context"] = Value(std::to_string(context));
    send("submitScoreReceiver", std::move(params));
}

void QuorelFWHelper::openLeaderboard(int leaderboard) {
    ValueMap params;
    params["leaderboard"] = Value(leaderboard);
    send("openLeaderboardReceiver", std::move(params));
}

void QuorelFWHelper::getFriendsScoreAndNames(int leaderboard, Callback callback, engine::Node* target) {
    ENGINE_LOG(kTag, "getFriendsScoreAndNames");
    ValueMap params;
    params["leaderboard"] = Value(leaderboard);
    // The reply's name is not the request's name with a suffix: it drops "AndNames", and the
    // native side must use exactly this text.
    sendWithCallback("getFriendsScoreAndNamesReceiver", "getFriendsScoreCallback", std::move(params),
                     std::move(callback), target);
}

// The message names from here on carry no "Receiver" ending, unlike those above.
void QuorelFWHelper::loadInterstitial() { send("loadInterstitial"); }

void QuorelFWHelper::displayInterstitial() { send("displayInterstitial"); }

void QuorelFWHelper::displayBanner(bool bottom) {
    ValueMap params;
    params["bottom"] = Value(bottom);
    send("displayBanner", std::move(params));
}

void QuorelFWHelper::hideBanner() { send("hideBanner"); }

void QuorelFWHelper::getBannerH(Callback callback, engine::Node* target) {
    // The caller's callback gets the reply's value as it came; unlike bannerLoadCallback(),
    // nothing here checks its type or takes a number out.
    sendWithCallback("getBannerH", "getBannerHCallback", {}, std::move(callback), target);
}

void QuorelFWHelper::trackEvent(std::string category, std::string action) {
    ValueMap params;
    params["category"] = Value(std::move(category));
    params["action"] = Value(std::move(action));
    send("trackEvent", std::move(params));
}

void QuorelFWHelper::canShowAds(Callback callback, engine::Node* target) {
    sendWithCallback("canShowAds", "canShowAdsCallback", {}, std::move(callback), target);
}

void QuorelFWHelper::showIncentVideo() { send("showIncentVideo"); }

void QuorelFWHelper::scheduleLocalNotifications() { send("scheduleLocalNotifications"); }

void QuorelFWHelper::showAppButtons() { send("showAppButtons"); }

void QuorelFWHelper::hideAppButtons() { send("hideAppButtons"); }

void QuorelFWHelper::setAppButtonsPosition(engine::Vec2 position) {
    engine::SettingsStore& settings = engine::SettingsStore::shared();
    // Both coordinates must be stored before the message goes out: it carries no position, and the
    // receiver may read the settings as soon as it is called.
    settings.setFloatForKey(kButtonsPositionXKey, position.x);
    settings.setFloatForKey(kButtonsPositionYKey, position.y);
    send("updateButtonsPositions");
}

// [SECTION] Reply callbacks

void QuorelFWHelper::initCallbacks() {
    // Each registration names this object as its target, which is how the destructor finds and
    // drops them. Call it once: the bridge appends without checking for duplicates, and a second
    // set would never be reached.
    MessageBridge& bridge = MessageBridge::shared();
    bridge.registerCallback(
        kCallbackGroup, "bannerLoadCallback",
        [this](engine::Node* sender, const Value& value) { bannerLoadCallback(sender, value); }, this);
    bridge.registerCallback(
        kCallbackGroup, "unityAdsFetchCompletedCallback",
        [this](engine::Node* sender, const Value& value) { unityAdsFetchCompletedCallback(sender, value); },
        this);
    bridge.registerCallback(
        kCallbackGroup, "unityAdsFetchFailedCallback",
        [this](engine::Node* sender, const Value& value) { unityAdsFetchFailedCallback(sender, value); },
        this);
    bridge.registerCallback(
        kCallbackGroup, "unityAdsRewardCallback",
        [this](engine::Node* sender, const Value& value) { unityAdsRewardCallback(sender, value); }, this);
}

void QuorelFWHelper::bannerLoadCallback(engine::Node*, const Value& value) {
    ENGINE_LOG(kTag, "bannerLoadCallback");
    // A reply of {"h": 50} posts "bannerLoad" with a boxed 50.
    postMapMember(value, "h", "bannerLoad");
}

// Only the arrival of the reply counts; its value is ignored and the notification carries no
// object.
void QuorelFWHelper::unityAdsFetchCompletedCallback(engine::Node*, const Value&) {
    ENGINE_LOG(kTag, "unityAdsFetchCompletedCallback");
    engine::NotificationCenter::shared().postNotification("unityAdsFetchCompleted");
}

void QuorelFWHelper::unityAdsFetchFailedCallback(engine::Node*, const Value&) {
    ENGINE_LOG(kTag, "unityAdsFetchFailedCallback");
    engine::NotificationCenter::shared().postNotification("unityAdsFetchFailed");
}

void QuorelFWHelper::unityAdsRewardCallback(engine::Node*, const Value& value) {
    ENGINE_LOG(kTag, "unityAdsRewardCallback");
    // The notification has the same name as the callback, where the other three drop the
    // "Callback" ending, so listeners must observe this full text.
    postMapMember(value, "reward", "unityAdsRewardCallback");
}

}  // namespace numora
