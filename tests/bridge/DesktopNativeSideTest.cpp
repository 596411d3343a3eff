#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BridgeFixture.h"
#include "bridge/DesktopNativeSide.h"
#include "bridge/MessageBridge.h"
#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "support/FullDisk.h"

namespace {

using bridgetest::BridgeTest;
using engine::Value;
using numora::DesktopNativeSide;
using numora::MessageBridge;

std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class DesktopNativeSideTest : public BridgeTest {
  protected:
    void SetUp() override {
        BridgeTest::SetUp();
        MessageBridge::shared().setReceiver(&desktop);
    }
    DesktopNativeSide desktop;
};

TEST_F(DesktopNativeSideTest, RepliesToTheThreeQuestionsAfterPumpOnly) {
    std::vector<std::string> answers;
    auto record = [&answers](const char* who) {
        return [&answers, who](engine::Node* sender, const Value& value) {
            EXPECT_EQ(sender, nullptr);
            answers.push_back(std::string(who) + " " + value.getDescription());
        };
    };
    helper.getBannerH(record("banner"), &helper);
    helper.canShowAds(record("ads"), &helper);
    helper.getFriendsScoreAndNames(1, record("friends"), &helper);
    helper.displayBanner(true);  // no answer expected
    helper.didInit();

    // Nothing from inside the send.
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(desktop.pendingReplies(), 3u);

    EXPECT_EQ(desktop.pump(), 3u);
    ASSERT_EQ(answers.size(), 3u);
    Value banner = Value(engine::ValueMap{{"h", Value(50)}});
    EXPECT_EQ(answers[0], "banner " + banner.getDescription());
    EXPECT_EQ(answers[1], "ads " + Value(engine::ValueMap{{"canShowAds", Value(false)}}).getDescription());
    Value friends =
        Value(engine::ValueMap{{"leaderboard", Value(1)}, {"friends", Value(engine::ValueVector{})}});
    EXPECT_EQ(answers[2], "friends " + friends.getDescription());
    EXPECT_EQ(desktop.pump(), 0u);
}

TEST_F(DesktopNativeSideTest, ARequestMadeWhileAnsweringWaitsForTheNextPump) {
    int asked = 0;
    std::function<void(engine::Node*, const Value&)> again = [&](engine::Node*, const Value&) {
        if (++asked < 3) helper.canShowAds(again, nullptr);
    };
    helper.canShowAds(again, nullptr);
    EXPECT_EQ(desktop.pump(), 1u);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(desktop.pendingReplies(), 1u);
    // Every reply goes to the first registration of the name.
    EXPECT_EQ(desktop.pump(), 1u);
    EXPECT_EQ(asked, 2);
}

TEST_F(DesktopNativeSideTest, WritesEveryMessageAsOneLineToTheLogAndTheDebugLog) {
    const std::string path = sandbox.writablePath() + "bridge.jsonl";
    {
        std::ofstream earlier(path);
        earlier << "earlier line\n";
    }
    ASSERT_TRUE(desktop.openLog(path));
    std::vector<std::string> debug;
    // The messages in and out (a share also gets a line saying what the desktop does with it).
    engine::Log::setSink([&debug](const std::string& tag, const std::string& message) {
        if (tag == "bridge" && (message.rfind("-> ", 0) == 0 || message.rfind("<- ", 0) == 0))
            debug.push_back(message);
    });

    helper.didInit();
    helper.share("Scored 12\nin Numora \xe2\x9c\x93", "Numora");
    helper.getBannerH([](engine::Node*, const Value&) {}, nullptr);
    // Flushed per line: readable before the side goes away.
    std::vector<std::string> lines = readLines(path);
    desktop.pump();
    engine::Log::setSink({});

    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "earlier line");
    EXPECT_EQ(lines[1], R"({"calling_method_name":"didInitReceiver"})");
    EXPECT_EQ(
        lines[2],
        R"({"calling_method_name":"shareReceiver","calling_method_params":{"message":"Scored 12\nin Numora \u2713","title":"Numora"}})");
    EXPECT_EQ(
        lines[3],
        R"({"calling_method_name":"getBannerH","calling_method_params":{"callback":"getBannerHCallback"}})");
    ASSERT_EQ(debug.size(), 4u);
    EXPECT_EQ(debug[0], "-> " + lines[1]);
    EXPECT_EQ(debug[3],
              R"(<- {"calling_method_name":"getBannerHCallback","calling_method_params":{"h":50}})");
}

TEST_F(DesktopNativeSideTest, ALogLineThatCannotBeWrittenIsReported) {
    ASSERT_TRUE(desktop.openLog(sandbox.writablePath() + "bridge.jsonl"));
    helper.didInit();
    EXPECT_FALSE(desktop.logWriteFailed());
    EXPECT_TRUE(desktop.closeLog());

    // The log opens, but the disk is full: not one more byte fits in the file.
    const std::string full = sandbox.writablePath() + "full.jsonl";
    ASSERT_TRUE(engine::FileUtils::shared().writeStringToFile(std::string(100, 'x'), full));
    ASSERT_TRUE(desktop.openLog(full));
    {
        testsupport::FullDisk disk(100);
        ASSERT_TRUE(disk.active());
        helper.didInit();
    }
    EXPECT_TRUE(desktop.logWriteFailed());
    EXPECT_FALSE(desktop.closeLog());
    EXPECT_EQ(engine::FileUtils::shared().getStringFromFile(full), std::string(100, 'x'));
}

TEST_F(DesktopNativeSideTest, WithoutALogFileItStillAnswers) {
    EXPECT_FALSE(desktop.openLog(sandbox.writablePath() + "no/such/folder/log.jsonl"));
    EXPECT_FALSE(desktop.isLogOpen());
    int answers = 0;
    helper.getBannerH([&answers](engine::Node*, const Value&) { ++answers; }, nullptr);
    desktop.pump();
    EXPECT_EQ(answers, 1);
}

TEST_F(DesktopNativeSideTest, TheHelperRepliesOfAPhoneAreNeverInvented) {
    helper.initCallbacks();
    helper.loadInterstitial();
    helper.displayInterstitial();
    helper.showIncentVideo();
    helper.openUrl("https://example.com");
    helper.trackEvent("Game", "New Game");
    EXPECT_EQ(desktop.pump(), 0u);
    EXPECT_TRUE(notifications.empty());
}

}  // namespace

namespace {

// The back key closes the program on the menu only; the desktop side follows the screens from
// the messages the game sends.
class DesktopBackKeyTest : public DesktopNativeSideTest {
  protected:
    void SetUp() override {
        DesktopNativeSideTest::SetUp();
        desktop.setQuitHandler([this] { ++quits; });
    }
    int back() {
        const int before = quits;
        helper.backButtonPressed();
        return quits - before;
    }
    int quits = 0;
};

TEST_F(DesktopBackKeyTest, OnTheMenuItClosesTheProgram) {
    EXPECT_EQ(back(), 0);  // nothing said yet: not known to be the menu
    helper.hideBanner();
    EXPECT_TRUE(desktop.isMenuShown());
    EXPECT_EQ(back(), 1);
    EXPECT_EQ(back(), 1);
}

TEST_F(DesktopBackKeyTest, DuringPlayOrTheTutorialItOnlyLogs) {
    struct Case {
        const char* what;
        std::function<void()> leaveMenu;
    };
    const Case cases[] = {
        {"a game starts", [&] { helper.trackEvent("Game", "New Game"); }},
        {"the banner shows", [&] { helper.displayBanner(true); }},
        {"how to play", [&] { helper.trackEvent("Button", "Tutorial"); }},
        {"the first tutorial from the new-game button",
         [&] { engine::SettingsStore::shared().setBoolForKey("qv_tutorialAlreadyShown", true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::SettingsStore::shared().removeKey("qv_tutorialAlreadyShown");
        helper.hideBanner();
        c.leaveMenu();
        EXPECT_FALSE(desktop.isMenuShown());
        EXPECT_EQ(back(), 0);
    }
    // Other events on the menu keep it the menu.
    helper.hideBanner();
    helper.trackEvent("Button", "Audio Off");
    EXPECT_EQ(back(), 1);
}

TEST_F(DesktopBackKeyTest, WithoutAHandlerTheBackKeyOnTheMenuDoesNothing) {
    desktop.setQuitHandler(nullptr);
    helper.hideBanner();
    helper.backButtonPressed();
    EXPECT_EQ(quits, 0);
}

TEST_F(DesktopNativeSideTest, AShareWritesNothingAndAsksNothing) {
    const std::string dir = engine::FileUtils::shared().getWritablePath();
    helper.share("I got to 9!", "Numora");
    EXPECT_EQ(desktop.pendingReplies(), 0u);
    desktop.pump();
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

}  // namespace

namespace {

// Rate, leaderboard and share would leave the game on a phone; the desktop logs one line for each
// saying what it does instead, opens nothing and answers nothing (the phone does not answer them).
TEST_F(DesktopNativeSideTest, RateLeaderboardAndShareAreLoggedAndLeftUnanswered) {
    std::vector<std::string> lines;
    engine::Log::setSink([&lines](const std::string& tag, const std::string& message) {
        if (tag == "bridge" && message.rfind("->", 0) != 0) lines.push_back(message);
    });
    std::string printed;
    desktop.setLeaderboardPrinter([&printed](const std::string& text) { printed += text; });
    const std::string picture = engine::FileUtils::shared().getWritablePath() + "exports/nmr_screenshot.png";
    const std::string pictures = engine::FileUtils::shared().getWritablePath() + "pictures/";
    desktop.setPicturesFolder(pictures);

    helper.openUrl("https://example.com/store");
    helper.openLeaderboard(1);
    helper.share("I got to 9!\nhttps://example.com", "Numora");
    std::filesystem::create_directories(engine::FileUtils::shared().getWritablePath() + "exports");
    std::ofstream(picture) << "png";
    helper.share("again", "Numora");
    engine::Log::setSink(nullptr);

    EXPECT_EQ(desktop.pendingReplies(), 0u);
    EXPECT_EQ(desktop.pump(), 0u);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "rate: the store page https://example.com/store (not opened on the desktop)");
    EXPECT_EQ(lines[1], "leaderboard 1 shown: 0 entries");
    EXPECT_EQ(lines[2],
              "share \"Numora\": I got to 9!\nhttps://example.com | picture " + picture + " (missing)");
    EXPECT_EQ(lines[3],
              "cannot save the shared picture in " + pictures + ": there is no picture of the game yet");
    EXPECT_EQ(lines[4], "share \"Numora\": again | picture " + picture + " (present)");
    EXPECT_EQ(lines[5].rfind("share: picture saved as " + pictures + "Numora ", 0), 0u) << lines[5];
    // The leaderboard is shown on the terminal, empty before any game ended.
    EXPECT_EQ(printed, "Numora, best highest numbers on this computer:\n  (none yet: finish a game)\n");
}

// Each game's date is kept beside the boards; entries from before (a file without dates) show
// none, and the latest game is the marked row wherever it ranks.
TEST_F(DesktopNativeSideTest, TheBoardsTableDatesEachGameAndMarksTheLatest) {
    std::ofstream(numora::LocalLeaderboard::filePath()) << "{\"0\":[900,300],\"1\":[8]}\n";
    DesktopNativeSide side;
    MessageBridge::shared().setReceiver(&side);
    std::time_t now = 1798192800;  // 2026-12-25 10:00 UTC
    side.leaderboardHistory().setClock([&now] { return now; });
    helper.submitScore(500, 0, 0);
    now += 86400 * 2;
    helper.submitScore(300, 0, 0);  // ties the old 300: it stands after it
    const numora::LeaderboardTable table = side.localTable(0);
    EXPECT_EQ(table.title, "Best scores");
    ASSERT_EQ(table.rows.size(), 4u);
    std::vector<std::string> values, dates;
    std::vector<bool> marked;
    for (const auto& row : table.rows) {
        values.push_back(row.value);
        dates.push_back(row.date.empty() ? "-" : "dated");
        marked.push_back(row.marked);
    }
    EXPECT_EQ(values, (std::vector<std::string>{"900", "500", "300", "300"}));
    EXPECT_EQ(table.rows[0].date, "");
    EXPECT_EQ(table.rows[1].date.size(), 10u);
    EXPECT_EQ(table.rows[1].date.substr(0, 8), "2026-12-");
    EXPECT_EQ(marked, (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(table.rows[3].rank, 4);
    // A later start reads the dates back; a damaged dates file costs the dates, not the scores.
    DesktopNativeSide later;
    EXPECT_TRUE(later.localTable(0).rows[3].marked);
    // Cut short, and nested past the reader's limit (where it throws): both cost the dates only.
    for (const std::string& text : {std::string("{\"0\": [{\"value\": "),
                                    "{\"0\":" + std::string(3000, '[') + std::string(3000, ']') + "}"}) {
        std::ofstream(numora::LeaderboardHistory::filePath()) << text;
        DesktopNativeSide damaged;
        const numora::LeaderboardTable plain = damaged.localTable(0);
        ASSERT_EQ(plain.rows.size(), 4u);
        for (const auto& row : plain.rows) EXPECT_TRUE(row.date.empty() && !row.marked);
    }
    DesktopNativeSide damaged;
    EXPECT_EQ(damaged.localTable(1).rows.size(), 1u);
    EXPECT_FALSE(damaged.localTable(1).emptyMessage.empty());
}

TEST_F(DesktopNativeSideTest, SubmittedScoresAreKeptBestFirstAndShownWhenALeaderboardOpens) {
    // As at the end of games: the score to board 0, the highest number to board 1.
    const int games[][2] = {{1200, 7}, {3400, 9}, {800, 6}};
    for (const auto& g : games) {
        helper.submitScore(g[0], 0, 0);
        helper.submitScore(g[1], 1, 0);
    }
    for (int i = 0; i < 12; ++i) helper.submitScore(10 + i, 0, 0);  // beyond what a board keeps

    // Another start of the program reads them back from the data folder.
    DesktopNativeSide later;
    MessageBridge::shared().setReceiver(&later);
    std::string printed;
    later.setLeaderboardPrinter([&printed](const std::string& text) { printed += text; });
    helper.openLeaderboard(1);
    EXPECT_EQ(printed, "Numora, best highest numbers on this computer:\n  1. 9\n  2. 7\n  3. 6\n");
    const std::vector<long long> scores = later.leaderboard().entries(0);
    ASSERT_EQ(scores.size(), numora::LocalLeaderboard::kKept);
    EXPECT_EQ(std::vector<long long>(scores.begin(), scores.begin() + 4),
              (std::vector<long long>{3400, 1200, 800, 21}));
    EXPECT_EQ(scores.back(), 15);

    // A damaged file reads as empty boards; the next score replaces it with a sound one.
    std::ofstream(numora::LocalLeaderboard::filePath()) << "{\"0\": [5, ";
    DesktopNativeSide third;
    EXPECT_TRUE(third.leaderboard().entries(0).empty());
    EXPECT_TRUE(third.leaderboard().submit(0, 42));
    DesktopNativeSide fourth;
    EXPECT_EQ(fourth.leaderboard().entries(0), (std::vector<long long>{42}));
}

}  // namespace

namespace {

// The rate button's link goes to the desktop's opener; only web links reach it, and a failing
// opener is one warning line.
TEST_F(DesktopNativeSideTest, TheRateLinkGoesToTheOpenerOnlyAsAWebLinkAndAFailureIsOneLine) {
    std::vector<std::string> opened;
    bool works = true;
    desktop.setUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return works;
    });
    std::vector<std::string> warnings;
    engine::Log::setSink([&](const std::string& tag, const std::string& message) {
        if (tag == "bridge" && message.rfind("rate:", 0) == 0 && message.rfind("rate: opened", 0) != 0)
            warnings.push_back(message);
    });
    helper.openUrl("https://example.com/store?id=1");
    for (const char* bad :
         {"file:///etc/passwd", "--help", "javascript:alert(1)", "https://a b", "https://x\n-y"})
        helper.openUrl(bad);
    works = false;
    helper.openUrl("http://example.com/down");
    engine::Log::setSink(nullptr);
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://example.com/store?id=1", "http://example.com/down"}));
    ASSERT_EQ(warnings.size(), 6u);
    EXPECT_EQ(warnings.back(), "rate: could not open the store page http://example.com/down");
    EXPECT_EQ(desktop.pendingReplies(), 0u);
}

}  // namespace
