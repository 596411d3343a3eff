// The game's side of the world leaderboard: the real program with --scores-url against the real
// service, across restarts, and with the service gone for a while.
#include <atomic>

#include "ScoresServer.h"

namespace scorestest {
namespace {

struct Submitted {
    // -1 stands for not seen yet, so a real score of 0 still counts as a submission.
    int64_t score = -1, highest = -1;
};

// Reads the bridge log one JSON object per line and keeps the first submission for leaderboard 0
// and for leaderboard 1. If board 0 gets 300 and later 500, the result is 300.
Submitted firstSubmission(const std::string& log) {
    Submitted s;
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        Json::Value m = parseJson(line);
        if (m["calling_method_name"] != "submitScoreReceiver") continue;
        const Json::Value& p = m["calling_method_params"];
        if (p["leaderboard"] == 0 && s.score < 0) s.score = p["score"].asInt64();
        if (p["leaderboard"] == 1 && s.highest < 0) s.highest = p["score"].asInt64();
    }
    return s;
}

Json::Value board(ScoresServer& server, int which) {
    auto res = server.client()->Get(("/api/v1/leaderboards/" + std::to_string(which) + "?limit=100").c_str());
    EXPECT_TRUE(res && res->status == 200);
    // With no answer this returns a null value of size 0, so the caller's size check fails instead
    // of a null result being read.
    return res ? parseJson(res->body)["entries"] : Json::Value();
}

std::size_t filesIn(const std::string& folder) {
    // With the error code a missing folder does not throw and counts as 0 files, the same as an
    // empty one.
    std::error_code ec;
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(folder, ec)) n += e.is_regular_file() ? 1 : 0;
    return n;
}

TEST(ScoresClientTest, ARankedGameAcrossARestartReachesTheBoardWithTheScoreTheGameShowed) {
    Scratch scratch;
    ScoresServer server(scratch.path() + "/scores.sqlite");
    const std::string url = " --scores-url http://127.0.0.1:" + std::to_string(server.port());
    const std::string data = scratch.path() + "/data/";
    // --seed is ignored for a ranked game: the server deals it.
    ASSERT_EQ(runProgram("--headless --autoplay --seed 5 --frames 900 --data-dir " + data + url), 0);
    EXPECT_TRUE(fs::exists(data + "scores/part-1.rec")) << "the part played is kept for the next start";
    // The leading newline ties the match to the start of a line. The closing one in the next check
    // keeps a dealt seed such as 57 from passing for 5.
    EXPECT_NE(readFile(data + "scores/part-1.rec").find("\nseed "), std::string::npos);
    EXPECT_EQ(readFile(data + "scores/part-1.rec").find("\nseed 5\n"), std::string::npos);
    // The second run uses the same data folder, so it goes on with the part kept by the first, and
    // 30000 frames let autoplay reach the end of the game.
    ASSERT_EQ(runProgram("--headless --autoplay --frames 30000 --data-dir " + data + " --bridge-log " +
                         scratch.path() + "/log.jsonl" + url),
              0);
    const Submitted shown = firstSubmission(scratch.path() + "/log.jsonl");
    ASSERT_GE(shown.score, 0);
    Json::Value scores = board(server, 0), highest = board(server, 1);
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0]["value"].asInt64(), shown.score);
    ASSERT_EQ(highest.size(), 1u);
    EXPECT_EQ(highest[0]["value"].asInt64(), shown.highest);
    EXPECT_EQ(filesIn(data + "scores/outbox"), 0u);
    EXPECT_FALSE(fs::exists(data + "scores/ranked.json")) << "the game is over";
    EXPECT_EQ(server.stop(), 0);
}

TEST(ScoresClientTest, AGameFinishedWhileTheServerIsDownWaitsAndIsSentOnceItIsBack) {
    Scratch scratch;
    ScoresServer server(scratch.path() + "/scores.sqlite");
    const std::string url = " --scores-url http://127.0.0.1:" + std::to_string(server.port());
    const std::string data = scratch.path() + "/data/";
    ASSERT_EQ(runProgram("--headless --autoplay --frames 900 --data-dir " + data + url), 0);
    EXPECT_EQ(server.stop(), 0);

    // The game plays on without its server, and ends; the game waits in the outbox.
    ASSERT_EQ(runProgram("--headless --autoplay --frames 30000 --data-dir " + data + " --bridge-log " +
                         scratch.path() + "/log.jsonl" + url),
              0);
    // With the service down, the bridge log is the only record of the score the player saw; it is
    // compared with the board at the end.
    const Submitted shown = firstSubmission(scratch.path() + "/log.jsonl");
    ASSERT_GE(shown.score, 0);
    EXPECT_EQ(filesIn(data + "scores/outbox"), 1u);
    // A start while it is still down: the game still waits, and this start is not ranked.
    ASSERT_EQ(runProgram("--headless --frames 30 --data-dir " + data + url), 0);
    EXPECT_EQ(filesIn(data + "scores/outbox"), 1u);

    server.start();
    // The url was built before the stop, so the service must be back on the same port for the next
    // run to reach it.
    ASSERT_GT(server.port(), 0);
    ASSERT_EQ(runProgram("--headless --frames 30 --data-dir " + data + url), 0);
    EXPECT_EQ(filesIn(data + "scores/outbox"), 0u);
    Json::Value scores = board(server, 0);
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0]["value"].asInt64(), shown.score);
    EXPECT_EQ(server.stop(), 0);
}

// Between the game and the service: passes everything on, but can answer submissions with an
// error, or pass them on slowly.
class FlakyProxy {
  public:
    enum class Mode { Pass, Error, Slow };
    explicit FlakyProxy(int target) : target_(target) {
        // The server runs this on its own threads while the test changes the mode and reads the
        // count, which is why both are atomic. Error answers at once and the service sees nothing;
        // Slow waits 3 seconds and then passes the submission on.
        auto forward = [this](const httplib::Request& req, httplib::Response& res) {
            const bool submission = req.path.find("/submission") != std::string::npos;
            if (submission) ++submissions_;
            if (submission && mode_ == Mode::Error) {
                res.status = 503;
                res.set_content("{\"error\":\"busy\",\"reason\":\"try later\"}", "application/json");
                return;
            }
            if (submission && mode_ == Mode::Slow) std::this_thread::sleep_for(std::chrono::seconds(3));
            httplib::Client c("127.0.0.1", target_);
            c.set_read_timeout(60, 0);
            httplib::Headers headers;
            // Only this header is carried over, as the service needs it to know the player.
            if (req.has_header("Authorization"))
                headers.emplace("Authorization", req.get_header_value("Authorization"));
            auto r = req.method == "GET" ? c.Get(req.target.c_str(), headers)
                                         : c.Post(req.target.c_str(), headers, req.body, "application/json");
            // No answer from the service becomes 502, which keeps it apart from the 503 made up
            // above.
            if (!r) {
                res.status = 502;
                return;
            }
            res.status = r->status;
            res.set_content(r->body, "application/json");
        };
        // Handlers exist for GET and POST alone; another method, such as PUT, would need its own
        // line here.
        server_.Get(".*", forward);
        server_.Post(".*", forward);
        // Binding before the thread starts means the port is known once the constructor returns,
        // so url() can be used at once.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~FlakyProxy() {
        // stop makes listen_after_bind return, and only then can join finish. A thread still
        // joinable when destroyed would end the program.
        server_.stop();
        thread_.join();
    }
    std::string url() const { return " --scores-url http://127.0.0.1:" + std::to_string(port_); }
    std::atomic<Mode> mode_{Mode::Pass};
    std::atomic<int> submissions_{0};

  private:
    int target_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

TEST(ScoresClientTest, ErrorsLeaveTheGameWaitingAndASlowServerIsWaitedForHeadless) {
    Scratch scratch;
    ScoresServer server(scratch.path() + "/scores.sqlite");
    FlakyProxy proxy(server.port());
    const std::string data = scratch.path() + "/data/";
    ASSERT_EQ(runProgram("--headless --autoplay --frames 900 --data-dir " + data + proxy.url()), 0);

    proxy.mode_ = FlakyProxy::Mode::Error;
    ASSERT_EQ(runProgram("--headless --autoplay --frames 30000 --data-dir " + data + " --bridge-log " +
                         scratch.path() + "/log.jsonl" + proxy.url()),
              0);
    const Submitted shown = firstSubmission(scratch.path() + "/log.jsonl");
    ASSERT_GE(shown.score, 0);
    // At least one, not exactly one, so that the game may try again after an error.
    EXPECT_GE(proxy.submissions_.load(), 1);
    EXPECT_EQ(filesIn(data + "scores/outbox"), 1u);
    // The service is up but the proxy answered in its place, so the board must still be empty.
    EXPECT_EQ(board(server, 0).size(), 0u);

    // Slow: a headless start waits for the answer, so the game is on the board when it exits.
    proxy.mode_ = FlakyProxy::Mode::Slow;
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(runProgram("--headless --frames 30 --data-dir " + data + proxy.url()), 0);
    // The 3 seconds are the proxy's delay, so a shorter run would mean the game left before its
    // submission was answered.
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
    EXPECT_EQ(filesIn(data + "scores/outbox"), 0u);
    Json::Value scores = board(server, 0);
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0]["value"].asInt64(), shown.score);
    EXPECT_EQ(server.stop(), 0);
}

}  // namespace
}  // namespace scorestest
