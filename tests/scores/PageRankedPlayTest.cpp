// The page's scores client, driven frame by frame over a transport whose answers the test gives:
// when the page is ranked, what it keeps in the data folder, and how the outbox is retried.
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/storage/FileUtils.h"
#include "scores/SeedChain.h"
#include "scores/client/PageRankedPlay.h"
#include "scores/client/RankedPlay.h"
#include "scores/client/ThreadedTransport.h"

namespace numora::scores {
namespace {

namespace fs = std::filesystem;

// Requests wait until the test answers them; the answers are delivered by the next poll().
class HeldTransport : public ScoresTransport {
  public:
    struct Request {
        std::string method, path, token, body;
        Done done;
    };
    void send(const std::string& method, const std::string& path, const std::string& token,
              const std::string& body, Done done) override {
        requests.push_back({method, path, token, body, std::move(done)});
    }
    void poll() override {
        auto ready = std::move(answered);
        answered.clear();
        for (auto& [done, answer] : ready) done(answer);
    }
    int pending() const override { return static_cast<int>(requests.size()); }
    // Answers the oldest request (delivered at the next poll).
    Request answer(int status, std::string body = "") {
        EXPECT_FALSE(requests.empty());
        Request r = std::move(requests.front());
        requests.pop_front();
        ScoresAnswer a;
        a.reached = status > 0;
        a.status = status;
        a.body = std::move(body);
        answered.emplace_back(r.done, a);
        return r;
    }
    std::deque<Request> requests;
    std::vector<std::pair<Done, ScoresAnswer>> answered;
};

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class PageRankedPlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = (fs::temp_directory_path() / ("numora-page-scores-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                   .string() +
               "/";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        engine::FileUtils::shared().setWritablePath(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Health 200, a new player, a dealt game: a ranked start.
    void startRanked(PageRankedPlay& play, uint64_t dealt) {
        play.begin();
        EXPECT_EQ(net_.answer(200, "{}").path, "/api/v1/health");
        play.decided(0);
        EXPECT_EQ(net_.answer(201, R"({"token":"tok"})").path, "/api/v1/players");
        play.decided(10);
        const auto deal = net_.answer(201, R"({"game":7,"seed":")" + std::to_string(dealt) + R"("})");
        EXPECT_EQ(deal.path, "/api/v1/games");
        EXPECT_EQ(deal.token, "tok");
        ASSERT_TRUE(play.decided(20));
        ASSERT_TRUE(play.ranked());
    }

    std::string dir_;
    HeldTransport net_;
};

TEST_F(PageRankedPlayTest, WithoutTheScoresApiOrAnAnswerInTimeTheGameIsUnranked) {
    struct Case {
        const char* name;
        int healthStatus;   // -1: no answer before the wait ends
        bool servesScores;  // the overlay then says the world board could not be reached
    };
    for (const Case& c : {Case{"a static server's 404", 404, false}, Case{"no server", 0, true},
                          Case{"an erring service", 502, true}, Case{"no answer in time", -1, true}}) {
        SCOPED_TRACE(c.name);
        HeldTransport net;
        PageRankedPlay play(net, dir_, nullptr);
        play.begin();
        ASSERT_EQ(net.requests.size(), 1u);
        EXPECT_EQ(net.requests.front().path, "/api/v1/health");
        EXPECT_FALSE(play.decided(1000));
        if (c.healthStatus >= 0) {
            net.answer(c.healthStatus);
            EXPECT_TRUE(play.decided(1100));
        } else {
            EXPECT_TRUE(play.decided(1000 + PageRankedPlay::kStartWaitMs));
            // A late answer changes nothing: the game launched unranked.
            net.answer(200, "{}");
            play.decided(5000);
            EXPECT_TRUE(net.requests.empty());
        }
        EXPECT_FALSE(play.ranked());
        EXPECT_FALSE(play.seed());
        EXPECT_EQ(play.servesScores(), c.servesScores);
    }
}

// A kept game in progress that is damaged (a disk, an edit) leaves the saved game unranked on the
// desktop and the page alike, instead of stopping the program.
TEST_F(PageRankedPlayTest, ADamagedGameInProgressLeavesTheSavedGameUnranked) {
    const char* damaged[] = {
        R"({"game":7,"seed":"12x","parts":1})",
        R"({"game":7,"seed":"99999999999999999999","parts":1})",  // past 64 bits
        R"({"game":7,"seed":"","parts":1})",
        R"({"game":7,"seed":"5","parts":-1})",
        R"({"game":"7","seed":"5","parts":1})",
        R"({"game":7,"seed":5,"parts":1})",
        "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[",
    };
    for (const char* kept : damaged) {
        SCOPED_TRACE(kept);
        fs::create_directories(dir_ + "scores");
        std::ofstream(dir_ + "scores/player.json") << R"({"token":"tok"})";
        std::ofstream(dir_ + "scores/ranked.json") << kept;
        std::ofstream(dir_ + "savedata.json") << "{}";

        // The desktop: the token is kept and nothing waits, so nothing is asked of the server.
        RankedPlay desktop("http://127.0.0.1:1", dir_, true);
        EXPECT_FALSE(desktop.begin(42));
        EXPECT_FALSE(desktop.ranked());

        HeldTransport net;
        PageRankedPlay page(net, dir_, nullptr);
        page.begin();
        net.answer(200, "{}");
        EXPECT_TRUE(page.decided(0));
        EXPECT_FALSE(page.ranked());
        EXPECT_TRUE(net.requests.empty());
    }
}

// The window's transport: each request on a thread of its own, its answer handed over by poll() on
// the caller's thread only, in any order the requests end; none lost, none twice.
TEST(ThreadedTransportTest, AnswersComeOnlyThroughPollOnTheCallersThread) {
    struct Slow : ScoresTransport {
        void send(const std::string&, const std::string& path, const std::string&, const std::string&,
                  Done done) override {
            // The first request ends well after the others.
            std::this_thread::sleep_for(std::chrono::milliseconds(path == "/0" ? 200 : 10));
            ScoresAnswer a;
            a.reached = true;
            a.status = 200;
            a.body = path;
            done(a);
        }
    };
    ThreadedTransport transport(std::make_shared<Slow>());
    const auto caller = std::this_thread::get_id();
    std::vector<std::string> answered;
    for (int i = 0; i < 4; ++i)
        transport.send("GET", "/" + std::to_string(i), "", "", [&](const ScoresAnswer& a) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            answered.push_back(a.body);
        });
    EXPECT_TRUE(answered.empty());  // send() never waits
    EXPECT_EQ(transport.pending(), 4);
    for (int i = 0; i < 500 && transport.pending() > 0; ++i) {
        transport.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(answered.size(), 4u);
    std::sort(answered.begin(), answered.end());
    EXPECT_EQ(answered, (std::vector<std::string>{"/0", "/1", "/2", "/3"}));
    transport.poll();
    EXPECT_EQ(answered.size(), 4u);

    // Destroyed with a request under way: the request ends on its own, its answer goes nowhere.
    bool called = false;
    {
        ThreadedTransport gone(std::make_shared<Slow>());
        gone.send("GET", "/0", "", "", [&](const ScoresAnswer&) { called = true; });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(called);
}

TEST_F(PageRankedPlayTest, ARankedGameIsRecordedSubmittedAndRetriedWithBackOff) {
    int changes = 0;
    PageRankedPlay play(net_, dir_, [&] { ++changes; });
    startRanked(play, 123456789012345ull);
    EXPECT_EQ(*play.seed(), 123456789012345ull);
    EXPECT_NE(readWhole(dir_ + "scores/player.json").find("tok"), std::string::npos);
    play.setHeader("0.1.0", 360, 640, {});

    InputEvent e;
    e.frame = 40;
    e.point = engine::Vec2(100, 200);
    play.onEvent(e);
    // The game saved: the part so far is kept with its saved game.
    play.afterFrame(40, 100, true);
    InputRecording part;
    std::string error;
    ASSERT_TRUE(part.parse(readWhole(dir_ + "scores/part-1.rec"), error)) << error;
    EXPECT_EQ(part.seed, 123456789012345ull);
    EXPECT_EQ(part.endFrame, 40u);
    EXPECT_EQ(part.events.size(), 1u);

    play.onScore(0, 4321);
    play.onScore(1, 9);
    play.afterFrame(90, 200, false);
    EXPECT_FALSE(play.ranked());
    EXPECT_FALSE(fs::exists(dir_ + "scores/part-1.rec"));
    EXPECT_FALSE(fs::exists(dir_ + "scores/ranked.json"));
    Json::Value body;
    ASSERT_TRUE(Json::Reader().parse(readWhole(dir_ + "scores/outbox/7.json"), body));
    EXPECT_EQ(body["score"].asInt64(), 4321);
    EXPECT_EQ(body["highest"].asInt64(), 9);
    ASSERT_EQ(body["parts"].size(), 1u);
    ASSERT_TRUE(part.parse(body["parts"][0]["recording"].asString(), error)) << error;
    EXPECT_EQ(part.endFrame, 90u);

    // Sent at once; the server errs: it waits 1 s, then 2 s.
    ASSERT_EQ(net_.requests.size(), 1u);
    EXPECT_EQ(net_.requests.front().path, "/api/v1/games/7/submission");
    EXPECT_EQ(net_.requests.front().token, "tok");
    net_.answer(503);
    play.afterFrame(91, 300, false);
    play.afterFrame(92, 1299, false);
    EXPECT_TRUE(net_.requests.empty());
    play.afterFrame(93, 1300, false);
    ASSERT_EQ(net_.requests.size(), 1u);
    net_.answer(0);  // no answer at all
    play.afterFrame(94, 1400, false);
    play.afterFrame(95, 3399, false);
    EXPECT_TRUE(net_.requests.empty());
    EXPECT_EQ(play.waiting(), 1);
    play.afterFrame(96, 3400, false);
    ASSERT_EQ(net_.requests.size(), 1u);
    net_.answer(201, R"({"rank":1})");
    const int before = changes;
    play.afterFrame(97, 3500, false);
    EXPECT_EQ(play.waiting(), 0);
    EXPECT_GT(changes, before);  // the removal reaches the page's storage
}

TEST_F(PageRankedPlayTest, ARefusedGameIsKeptAsideAndAReloadPlaysTheNextPart) {
    {
        PageRankedPlay play(net_, dir_, nullptr);
        startRanked(play, 99);
        play.setHeader("0.1.0", 360, 640, {});
        play.keepPart(30);  // the page went away in the middle of the game
    }
    std::ofstream(dir_ + "savedata.json") << "{}";
    PageRankedPlay again(net_, dir_, nullptr);
    again.begin();
    net_.answer(200, "{}");
    // The kept token: no new player, and a saved ranked game: no new game either.
    ASSERT_TRUE(again.decided(0));
    EXPECT_TRUE(again.ranked());
    EXPECT_EQ(*again.seed(), partSeed(99, 2));
    again.setHeader("0.1.0", 360, 640, {});
    again.onScore(0, 10);
    again.onScore(1, 3);
    again.afterFrame(5, 0, false);
    Json::Value body;
    ASSERT_TRUE(Json::Reader().parse(readWhole(dir_ + "scores/outbox/7.json"), body));
    ASSERT_EQ(body["parts"].size(), 2u);
    EXPECT_EQ(body["parts"][1]["number"].asInt(), 2);
    ASSERT_EQ(net_.requests.size(), 1u);
    net_.answer(422, R"({"error":"tampered"})");
    again.afterFrame(6, 10, false);
    EXPECT_EQ(again.waiting(), 0);
    EXPECT_TRUE(fs::exists(dir_ + "scores/refused/7.json"));
    EXPECT_NE(readWhole(dir_ + "scores/refused/7.answer.json").find("tampered"), std::string::npos);
}

}  // namespace
}  // namespace numora::scores
