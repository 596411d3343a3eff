#pragma once

#include <cstdint>
#include <string>

#include "bridge/MessageBridge.h"
#include "engine/base/Geometry.h"
#include "engine/base/Value.h"
#include "engine/scene/Node.h"

namespace numora {

// The core's one gateway to the native side (advertising, game network, sharing, analytics,
// links). Every request sends exactly one message and returns nothing; replies arrive at the
// callbacks registered by initCallbacks() and become engine notifications. A node so that it can
// be the target of a bridge callback; it keeps no state of its own.
class QuorelFWHelper : public engine::Node {
  public:
    using Callback = MessageBridge::Callback;

    // Every registration of the game uses this group.
    static constexpr const char* kCallbackGroup = "QVHelperSelectors";
    static constexpr const char* kButtonsPositionXKey = "qv_appButtonsPositionX";
    static constexpr const char* kButtonsPositionYKey = "qv_appButtonsPositionY";

    QuorelFWHelper() = default;
    ~QuorelFWHelper() override;

    // [SECTION] Requests
    void didInit();
    void displayAlert(std::string title, std::string message);
    void openUrl(std::string url);
    void share(std::string message, std::string title);
    void backButtonPressed();
    void loginGameNetwork();
    // The context travels as decimal text: JSON numbers do not hold every unsigned 64-bit value.
    void submitScore(int score, int leaderboard, std::uint64_t context);
    void openLeaderboard(int leaderboard);
    void getFriendsScoreAndNames(int leaderboard, Callback callback, engine::Node* target);
    void loadInterstitial();
    void displayInterstitial();
    void displayBanner(bool bottom);
    void hideBanner();
    void getBannerH(Callback callback, engine::Node* target);
    void trackEvent(std::string category, std::string action);
    void canShowAds(Callback callback, engine::Node* target);
    void showIncentVideo();
    void scheduleLocalNotifications();
    void showAppButtons();
    void hideAppButtons();
    // The position goes through the stored settings, which the native side reads.
    void setAppButtonsPosition(engine::Vec2 position);

    // Registers the four reply callbacks below; called once when launching has finished.
    void initCallbacks();

    // [SECTION] Reply callbacks (the node argument is not used)
    void bannerLoadCallback(engine::Node* sender, const engine::Value& value);
    void unityAdsFetchCompletedCallback(engine::Node* sender, const engine::Value& value);
    void unityAdsFetchFailedCallback(engine::Node* sender, const engine::Value& value);
    void unityAdsRewardCallback(engine::Node* sender, const engine::Value& value);
};

}  // namespace numora
