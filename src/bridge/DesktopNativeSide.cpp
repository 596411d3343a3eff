#include "bridge/DesktopNativeSide.h"

#include <utility>

#include <json/reader.h>
#include <json/value.h>

#include "bridge/MessageBridge.h"
#include "bridge/NativeEntryPoint.h"
#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/SettingsStore.h"

namespace numora {

namespace {

constexpr const char* kTag = "bridge";
constexpr const char* kTutorialShownKey = "qv_tutorialAlreadyShown";

bool tutorialShown() { return engine::SettingsStore::shared().getBoolForKey(kTutorialShownKey, false); }

// The request's own "callback" member names the reply, as on the phone; the fixed name otherwise.
std::string replyNameFor(const Json::Value& params, const char* fallback) {
    if (params.isObject()) {
        const Json::Value& callback = params["callback"];
        if (callback.isString()) return callback.asString();
    }
    return fallback;
}

}  // namespace

DesktopNativeSide::~DesktopNativeSide() { closeLog(); }

bool DesktopNativeSide::closeLog() {
    if (log_ && std::fclose(log_) != 0) logFailed_ = true;
    log_ = nullptr;
    return !logFailed_;
}

bool DesktopNativeSide::openLog(const std::string& path) {
    closeLog();
    logFailed_ = false;
    log_ = std::fopen(path.c_str(), "a");
    if (!log_) {
        ENGINE_LOG(kTag, "cannot open the bridge log %s", path.c_str());
        return false;
    }
    return true;
}

void DesktopNativeSide::receive(const std::string& json) {
    writeLogLine(json);
    if (messageObserver_) messageObserver_(json);
    ENGINE_LOG(kTag, "-> %s", json.c_str());
    Json::Value root;
    Json::Reader reader;
    if (reader.parse(json, root, false) && root.isObject() && root["calling_method_name"].isString()) {
        followScreens(root["calling_method_name"].asString(), root["calling_method_params"]);
        describeRequest(root["calling_method_name"].asString(), root["calling_method_params"]);
    }
    queueReplyFor(json);
}

bool DesktopNativeSide::isMenuShown() const { return menuShown_ && tutorialShown() == tutorialShownAtMenu_; }

void DesktopNativeSide::followScreens(const std::string& name, const Json::Value& params) {
    if (name == "hideBanner") {
        menuShown_ = true;
        tutorialShownAtMenu_ = tutorialShown();
    } else if (name == "displayBanner") {
        menuShown_ = false;
    } else if (name == "trackEvent" && params.isObject()) {
        const std::string event = params["category"].asString() + "/" + params["action"].asString();
        if (event == "Game/New Game" || event == "Button/Tutorial") menuShown_ = false;
    } else if (name == "backButtonReceiver") {
        if (isMenuShown() && quitHandler_) {
            ENGINE_LOG(kTag, "back key on the menu: closing");
            quitHandler_();
        } else {
            ENGINE_LOG(kTag, "back key: nothing to do here");
        }
    }
}

void DesktopNativeSide::describeRequest(const std::string& name, const Json::Value& params) {
    // The phone would leave the game for the store page and the share sheet; the desktop says
    // what it would do, and does not. Scores and leaderboards stay on this computer. None of these
    // has a reply on the phone either.
    auto text = [&params](const char* key) {
        return params.isObject() && params[key].isString() ? params[key].asString() : std::string();
    };
    if (name == "openUrlReceiver") {
        ENGINE_LOG(kTag, "rate: the store page %s (not opened on the desktop)", text("url").c_str());
    } else if (name == "submitScoreReceiver") {
        if (params.isObject() && params["leaderboard"].isInt() && params["score"].isIntegral()) {
            leaderboard_.submit(params["leaderboard"].asInt(), params["score"].asInt64());
            if (scoreObserver_) scoreObserver_(params["leaderboard"].asInt(), params["score"].asInt64());
        }
    } else if (name == "openLeaderboardReceiver") {
        const int board =
            params.isObject() && params["leaderboard"].isInt() ? params["leaderboard"].asInt() : -1;
        const std::string text = leaderboard_.describe(board);
        if (leaderboardPrinter_) {
            leaderboardPrinter_(text);
        } else {
            std::fputs(text.c_str(), stdout);
            std::fflush(stdout);
        }
    } else if (name == "shareReceiver") {
        const std::string picture =
            engine::FileUtils::shared().getWritablePath() + "exports/nmr_screenshot.png";
        ENGINE_LOG(kTag, "share \"%s\": %s | picture %s (%s)", text("title").c_str(), text("message").c_str(),
                   picture.c_str(), engine::FileUtils::shared().isFileExist(picture) ? "present" : "missing");
    }
}

void DesktopNativeSide::writeLogLine(const std::string& json) {
    if (!log_) return;
    bool ok = std::fwrite(json.data(), 1, json.size(), log_) == json.size();
    ok = std::fputc('\n', log_) != EOF && ok;
    ok = std::fflush(log_) == 0 && ok;
    if (!ok && !logFailed_) ENGINE_LOG(kTag, "cannot write to the bridge log");
    if (!ok) logFailed_ = true;
}

void DesktopNativeSide::queueReplyFor(const std::string& json) {
    Json::Value root;
    Json::Reader reader;
    if (!reader.parse(json, root, false) || !root.isObject()) return;
    const Json::Value& nameValue = root["calling_method_name"];
    if (!nameValue.isString()) return;
    const std::string name = nameValue.asString();
    const Json::Value& params = root["calling_method_params"];

    engine::ValueMap reply;
    std::string replyName;
    if (name == "getBannerH") {
        replyName = replyNameFor(params, "getBannerHCallback");
        reply["h"] = engine::Value(kBannerHeight);
    } else if (name == "canShowAds") {
        replyName = replyNameFor(params, "canShowAdsCallback");
        reply["canShowAds"] = engine::Value(false);
    } else if (name == "getFriendsScoreAndNamesReceiver") {
        replyName = replyNameFor(params, "getFriendsScoreCallback");
        const Json::Value& leaderboard =
            params.isObject() ? params["leaderboard"] : Json::Value::nullSingleton();
        reply["leaderboard"] = engine::Value(leaderboard.isInt() ? leaderboard.asInt() : 0);
        reply["friends"] = engine::Value(engine::ValueVector());
    } else {
        return;
    }
    pending_.push_back(MessageBridge::makeEnvelope(replyName, engine::Value(std::move(reply))));
}

std::size_t DesktopNativeSide::pump() {
    std::vector<std::string> batch;
    batch.swap(pending_);
    for (const std::string& reply : batch) {
        ENGINE_LOG(kTag, "<- %s", reply.c_str());
        bridge::receiveNativeReply(reply);
    }
    return batch.size();
}

}  // namespace numora
