#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <json/value.h>

#include "bridge/LocalLeaderboard.h"
#include "bridge/MessageReceiver.h"

namespace numora {

// The desktop's stand-in for the phone's Java side. There is no game network, advertising or
// analytics here: it records every message (one JSON line per message in the log file, when one
// is open, and a debug log line) and answers only the three requests that expect a reply:
//   "getBannerH"                      -> {"h":50}             (a phone banner's height in points)
//   "canShowAds"                      -> {"canShowAds":false} (the desktop shows no advertising)
//   "getFriendsScoreAndNamesReceiver" -> {"leaderboard":L,"friends":[]} (no game network, no friends)
// each under the callback name the request carries. Like the phone, it never answers from inside
// the send: replies wait until pump(), which the app calls once per frame on the main thread.
// It never opens links or runs commands, and a share request writes nothing: the picture the
// request means is the one the game already saved at "<data folder>exports/nmr_screenshot.png".
//
// The scores the game submits ("submitScoreReceiver") go to a local leaderboard in the data folder
// (LocalLeaderboard), and the leaderboard the game opens ("openLeaderboardReceiver") is printed
// on the terminal.
//
// The back key ("backButtonReceiver") does what a desktop player expects: on the main menu it
// closes the program (through the quit handler), anywhere else it only logs. Like the phone's
// side, it knows where the player is from what the game tells it: "hideBanner" means the menu,
// "displayBanner" or a ("Game", "New Game") or ("Button", "Tutorial") event means play. A first
// tutorial opened by the new-game button sends nothing, but it sets "qv_tutorialAlreadyShown" in
// the shared settings, so a flag that changed since the menu was entered also means play.
class DesktopNativeSide : public MessageReceiver {
  public:
    static constexpr int kBannerHeight = 50;

    DesktopNativeSide() = default;
    ~DesktopNativeSide() override;
    DesktopNativeSide(const DesktopNativeSide&) = delete;
    DesktopNativeSide& operator=(const DesktopNativeSide&) = delete;

    // Appends every later message to this file, one line each, flushed per line. False (and no
    // file) when it cannot be opened. A second call replaces the first file.
    bool openLog(const std::string& path);
    bool isLogOpen() const { return log_ != nullptr; }
    // Closes the log, flushing it. False when any line could not be written (a full disk).
    bool closeLog();
    // True once a line could not be written to the log (said once in the log).
    bool logWriteFailed() const { return logFailed_; }

    void receive(const std::string& json) override;

    // Delivers the replies queued before this call through the native entry point; replies queued
    // while delivering wait for the next pump. Returns how many were delivered.
    std::size_t pump();
    std::size_t pendingReplies() const { return pending_.size(); }

    // Called when the player asks to leave (the back key on the menu). Null: nothing happens.
    void setQuitHandler(std::function<void()> handler) { quitHandler_ = std::move(handler); }
    // Where a leaderboard the game opens is shown (default: printed on standard output).
    void setLeaderboardPrinter(std::function<void(const std::string&)> printer) {
        leaderboardPrinter_ = std::move(printer);
    }
    LocalLeaderboard& leaderboard() { return leaderboard_; }
    // Sees every message as it arrives (recordings and replays fingerprint them). Null: nobody.
    void setMessageObserver(std::function<void(const std::string&)> observer) {
        messageObserver_ = std::move(observer);
    }
    // Sees every score the game submits (the world leaderboard's client). Null: nobody.
    void setScoreObserver(std::function<void(int, long long)> observer) { scoreObserver_ = std::move(observer); }
    // Whether the menu is shown, as far as the messages tell.
    bool isMenuShown() const;

  private:
    void writeLogLine(const std::string& json);
    void queueReplyFor(const std::string& json);
    void followScreens(const std::string& name, const Json::Value& params);
    // One debug line for the requests that would leave the game on a phone (rate, leaderboard,
    // share), saying what the desktop does instead: nothing.
    void describeRequest(const std::string& name, const Json::Value& params);

    std::FILE* log_ = nullptr;
    bool logFailed_ = false;
    std::vector<std::string> pending_;
    std::function<void()> quitHandler_;
    std::function<void(const std::string&)> leaderboardPrinter_;
    LocalLeaderboard leaderboard_;
    std::function<void(const std::string&)> messageObserver_;
    std::function<void(int, long long)> scoreObserver_;
    bool menuShown_ = false;
    bool tutorialShownAtMenu_ = false;
};

}  // namespace numora
