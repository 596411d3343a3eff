#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <json/value.h>

#include "bridge/LeaderboardHistory.h"
#include "bridge/LeaderboardSource.h"
#include "bridge/LeaderboardTable.h"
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
// A share request means the picture the game already saved at
// "<data folder>exports/nmr_screenshot.png".
//
// The scores the game submits ("submitScoreReceiver") go to a local leaderboard in the data folder
// (LocalLeaderboard, with the date of each game in LeaderboardHistory), and the leaderboard the
// game opens ("openLeaderboardReceiver") is shown over the game (LeaderboardOverlay): the game
// goes to the background until the player closes it, as when the phone's game network shows its
// board.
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
    LeaderboardHistory& leaderboardHistory() { return history_; }
    // What the leaderboard screen shows for a board (default: this computer's boards, localTable).
    // A world board's client sets its own and falls back on localTable with a note.
    void setLeaderboardProvider(std::function<LeaderboardTable(int board)> provider) {
        leaderboardProvider_ = std::move(provider);
    }
    // This computer's best ten of a board, dated, the latest game marked.
    LeaderboardTable localTable(int board);
    // Where the world board comes from, when there is one (not owned): the overlay shows what
    // it gives, and takes its newer tables and name answers as they come.
    void setLeaderboardSource(LeaderboardSource* source) { leaderboardSource_ = source; }
    // [SECTION] Links
    // The menu's rate button ("openUrlReceiver") opens its web link with the desktop's own opener
    // (null, as offscreen: only a debug line). Only http and https links are handed over; a
    // failure is one warning line and the game goes on.
    void setUrlOpener(std::function<bool(const std::string& url)> opener) { urlOpener_ = std::move(opener); }
    static bool isWebLink(const std::string& url);

    // [SECTION] Share
    // A share ("shareReceiver") copies the game's picture into the player's pictures folder
    // (PictureExport), puts the message on the clipboard and says where in a notice over the game
    // (NoticeNode). The clipboard is the platform's (null: none, as offscreen).
    void setClipboard(std::function<bool(const std::string& text)> clipboard) {
        clipboard_ = std::move(clipboard);
    }
    // Where the copies go (default: PictureExport::picturesFolder() at the time of the share).
    void setPicturesFolder(std::string folder) { picturesFolder_ = std::move(folder); }
    // Replaces the desktop's share (the page hands it to the browser). Null: the desktop's own.
    void setShareHandler(
        std::function<void(const std::string& title, const std::string& message, const std::string& picture)>
            handler) {
        shareHandler_ = std::move(handler);
    }
    // The desktop's share of the picture at `picture`; the lines of the notice it showed.
    std::vector<std::string> shareToPicturesFolder(const std::string& message, const std::string& picture);

    // Where the boards are kept, as the note under them says ("on this computer").
    void setLocalNote(std::string note) { localNote_ = std::move(note); }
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
    LeaderboardHistory history_;
    std::function<LeaderboardTable(int)> leaderboardProvider_;
    LeaderboardSource* leaderboardSource_ = nullptr;
    std::string localNote_ = "Your games on this computer";
    std::function<bool(const std::string&)> clipboard_;
    std::function<bool(const std::string&)> urlOpener_;
    std::string picturesFolder_;
    std::function<void(const std::string&, const std::string&, const std::string&)> shareHandler_;
    std::function<void(const std::string&)> messageObserver_;
    std::function<void(int, long long)> scoreObserver_;
    bool menuShown_ = false;
    bool tutorialShownAtMenu_ = false;
};

}  // namespace numora
