/*
 * Takes each message the game sends, records it, acts on it at once and, for a few requests,
 * queues a reply that pump() delivers later. receive() drives the whole path: log line, observer,
 * screen tracking, the request's effect, then the reply. A message that does not parse is still
 * logged and observed, but has no further effect. The menu state kept by the screen tracking
 * decides what the back key does, and submitted scores feed both the board and its dates, which
 * localTable() joins again for display.
 */
#include "bridge/DesktopNativeSide.h"

#include <ctime>
#include <utility>

#include <json/reader.h>
#include <json/value.h>

#include "bridge/LeaderboardOverlay.h"
#include "bridge/MessageBridge.h"
#include "bridge/NativeEntryPoint.h"
#include "bridge/NoticeNode.h"
#include "bridge/PictureExport.h"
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
    // jsoncpp accepts a lookup by name only on an object or null, so any other kind of params goes
    // straight to the fallback.
    if (params.isObject()) {
        const Json::Value& callback = params["callback"];
        if (callback.isString()) return callback.asString();
    }
    return fallback;
}

}  // namespace

DesktopNativeSide::~DesktopNativeSide() { closeLog(); }

bool DesktopNativeSide::closeLog() {
    // fclose writes out what is still buffered, so its failure counts as a lost line. The flag
    // outlives the file: closing again gives the same answer until openLog() clears it.
    if (log_ && std::fclose(log_) != 0) logFailed_ = true;
    log_ = nullptr;
    return !logFailed_;
}

bool DesktopNativeSide::openLog(const std::string& path) {
    // The old file is closed before the flag is cleared, because closing can set it and the new
    // file must start without the old one's failure.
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
    // A message without params passes null on, so the handlers below check for an object before
    // they look up members.
    if (reader.parse(json, root, false) && root.isObject() && root["calling_method_name"].isString()) {
        followScreens(root["calling_method_name"].asString(), root["calling_method_params"]);
        describeRequest(root["calling_method_name"].asString(), root["calling_method_params"]);
    }
    queueReplyFor(json);
}

// Example: the menu is entered with the flag false and a first tutorial then sets it to true. The
// two values differ, so this answers false although menuShown_ is still true.
bool DesktopNativeSide::isMenuShown() const { return menuShown_ && tutorialShown() == tutorialShownAtMenu_; }

void DesktopNativeSide::followScreens(const std::string& name, const Json::Value& params) {
    if (name == "hideBanner") {
        menuShown_ = true;
        tutorialShownAtMenu_ = tutorialShown();
    } else if (name == "displayBanner") {
        menuShown_ = false;
    } else if (name == "trackEvent" && params.isObject()) {
        // A missing category or action reads as an empty string, so such an event matches neither
        // name.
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
        // A missing member and one that is not a string both give an empty string, so callers need
        // no checks of their own.
        return params.isObject() && params[key].isString() ? params[key].asString() : std::string();
    };
    if (name == "openUrlReceiver") {
        const std::string url = text("url");
        if (!urlOpener_) {
            ENGINE_LOG(kTag, "rate: the store page %s (not opened on the desktop)", url.c_str());
        } else if (!isWebLink(url)) {
            ENGINE_WARN(kTag, "rate: not opening %s: only web links are opened", url.c_str());
        } else if (urlOpener_(url)) {
            ENGINE_LOG(kTag, "rate: opened the store page %s", url.c_str());
        } else {
            ENGINE_WARN(kTag, "rate: could not open the store page %s", url.c_str());
        }
    } else if (name == "submitScoreReceiver") {
        // A score is taken only when both numbers are present and fit their types; otherwise
        // nothing is stored and the observer is not called.
        if (params.isObject() && params["leaderboard"].isInt() && params["score"].isInt64()) {
            const int board = params["leaderboard"].asInt();
            const long long score = params["score"].asInt64();
            // The score must be submitted before the entries are read, since the limit handed to
            // the history comes from the board as it stands afterwards.
            leaderboard_.submit(board, score);
            const std::vector<long long> kept = leaderboard_.entries(board);
            // back() needs at least one entry. With a lowest entry of 500, a full board passes 500
            // as the limit and a shorter one 499; the history drops the records below it.
            if (!kept.empty())
                history_.record(board, score,
                                kept.size() >= LocalLeaderboard::kKept ? kept.back() : kept.back() - 1);
            // Called whether or not the score won a place on the local board.
            if (scoreObserver_) scoreObserver_(board, score);
        }
    } else if (name == "openLeaderboardReceiver") {
        // -1 stands for a missing or unusable number; localTable() answers it with a table that
        // holds only a message.
        const int board =
            params.isObject() && params["leaderboard"].isInt() ? params["leaderboard"].asInt() : -1;
        if (leaderboardPrinter_) leaderboardPrinter_(leaderboard_.describe(board));
        // A source wins over a provider, and a provider over this computer's own board.
        LeaderboardTable table = leaderboardSource_     ? leaderboardSource_->open(board)
                                 : leaderboardProvider_ ? leaderboardProvider_(board)
                                                        : localTable(board);
        ENGINE_LOG(kTag, "leaderboard %d shown: %zu entries", board, table.rows.size());
        LeaderboardOverlay* overlay = LeaderboardOverlay::show(table, nullptr);
        // show() can return null, and only a table that came from the source is tied to it for
        // later updates.
        if (overlay && leaderboardSource_) overlay->setSource(leaderboardSource_);
    } else if (name == "shareReceiver") {
        const std::string picture =
            engine::FileUtils::shared().getWritablePath() + "exports/nmr_screenshot.png";
        // A missing picture is only logged here; the share still goes on.
        ENGINE_LOG(kTag, "share \"%s\": %s | picture %s (%s)", text("title").c_str(), text("message").c_str(),
                   picture.c_str(), engine::FileUtils::shared().isFileExist(picture) ? "present" : "missing");
        if (shareHandler_) {
            shareHandler_(text("title"), text("message"), picture);
        } else {
            shareToPicturesFolder(text("message"), picture);
        }
    }
}

bool DesktopNativeSide::isWebLink(const std::string& url) {
    // The opener is a program of the desktop's: a link it reads as an option, a file or another
    // scheme must never reach it.
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
    if (url.size() > 2048) return false;
    // The bytes are read as unsigned so that those from 0x80 up pass: as negative signed chars
    // they would fall under the 0x20 limit. Spaces, tabs and line breaks are refused.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

std::vector<std::string> DesktopNativeSide::shareToPicturesFolder(const std::string& message,
                                                                  const std::string& picture) {
    // Nothing leaves the computer: the picture goes to the player's own folder and the words to
    // the clipboard, for the player to post where they like.
    const std::string folder = picturesFolder_.empty() ? PictureExport::picturesFolder() : picturesFolder_;
    const PictureExport::Result saved = PictureExport::save(picture, folder, std::time(nullptr));
    // The text is copied even when the picture could not be saved. Without a clipboard the call is
    // skipped and copied stays false.
    const bool copied = clipboard_ && clipboard_(message);
    std::vector<std::string> lines;
    if (saved.saved) {
        ENGINE_LOG(kTag, "share: picture saved as %s%s", saved.path.c_str(),
                   copied ? ", text on the clipboard" : "");
        lines.push_back("Picture saved in " + PictureExport::shownPath(folder));
    } else {
        ENGINE_WARN(kTag, "cannot save the shared picture in %s: %s", folder.c_str(), saved.problem.c_str());
        lines.push_back("The picture could not be saved:");
        lines.push_back(saved.problem);
    }
    // Keeps the notice to two lines: after a successful save there is one line and room for this
    // one, while a failure has already filled both.
    if (copied && lines.size() < 2) lines.push_back("The text is on the clipboard");
    NoticeNode::show(lines);
    return lines;
}

LeaderboardTable DesktopNativeSide::localTable(int board) {
    LeaderboardTable table;
    // Set before the board is checked, so the table for an unknown board carries the note too.
    table.note = localNote_;
    if (board != 0 && board != 1) {
        table.title = "Leaderboard";
        table.emptyMessage = "There is no leaderboard " + std::to_string(board) + ".";
        return table;
    }
    table.title = board == 0 ? "Best scores" : "Highest numbers";
    table.emptyMessage = "No games yet.\nFinish one to see it here.";
    const std::vector<long long> entries = leaderboard_.entries(board);
    // dates has one element per entry, which is what lets the loop index it with i. When latest is
    // -1 it equals no index, and no row is marked.
    const LeaderboardHistory::Dated dated = history_.date(board, entries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        LeaderboardTable::Row row;
        row.rank = static_cast<int>(i) + 1;
        row.value = std::to_string(entries[i]);
        row.date = dated.dates[i];
        row.marked = dated.latest == static_cast<int>(i);
        table.rows.push_back(row);
    }
    return table;
}

void DesktopNativeSide::writeLogLine(const std::string& json) {
    if (!log_) return;
    bool ok = std::fwrite(json.data(), 1, json.size(), log_) == json.size();
    // The call stands before the && so that it runs even after an earlier failure; the other order
    // would skip the newline and the flush.
    ok = std::fputc('\n', log_) != EOF && ok;
    ok = std::fflush(log_) == 0 && ok;
    // Tested before the flag is set, so only the first failure is reported. Later lines are still
    // tried.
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
        // Both arms are references to existing values, so nothing is copied and the reference
        // stays valid below.
        const Json::Value& leaderboard =
            params.isObject() ? params["leaderboard"] : Json::Value::nullSingleton();
        reply["leaderboard"] = engine::Value(leaderboard.isInt() ? leaderboard.asInt() : 0);
        reply["friends"] = engine::Value(engine::ValueVector());
    } else {
        // Any other request gets no reply, so nothing is queued for it.
        return;
    }
    pending_.push_back(MessageBridge::makeEnvelope(replyName, engine::Value(std::move(reply))));
}

std::size_t DesktopNativeSide::pump() {
    std::vector<std::string> batch;
    // The queue is emptied before delivery because a reply may make the game send again, and a
    // push into the vector being walked would invalidate the loop. With three replies waiting and
    // one more queued meanwhile, this returns 3 and leaves 1.
    batch.swap(pending_);
    for (const std::string& reply : batch) {
        ENGINE_LOG(kTag, "<- %s", reply.c_str());
        bridge::receiveNativeReply(reply);
    }
    return batch.size();
}

}  // namespace numora
