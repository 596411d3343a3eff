// The service's board in memory, in process over a real SQLite store: readers that come while the
// board is forgotten (a write since it was read) share one read of the database begun after the
// write, and see what the write changed.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "scores/PlayerToken.h"
#include "scores/ScoresService.h"
#include "scores/SqliteStore.h"

namespace {

using namespace numora::scores;
namespace fs = std::filesystem;

// A store whose board reads wait at a gate: released once `enough` reads have come to it (the
// old fault: every reader asking the database at once) or after three seconds (readers that share a read come
// to it long before). It can also fail the reads, as a database that does not answer.
class GatedStore : public ScoreStore {
  public:
    explicit GatedStore(ScoreStore& inner) : inner_(inner) {}
    bool failTop = false;
    int enough = 8;
    int topCalls() {
        std::lock_guard<std::mutex> lock(m_);
        return calls_;
    }

    std::optional<std::vector<BoardEntry>> top(int board, int limit) override {
        {
            std::unique_lock<std::mutex> lock(m_);
            ++calls_;
            gate_.notify_all();
            gate_.wait_for(lock, std::chrono::seconds(3), [this] { return calls_ >= enough; });
        }
        if (failTop) return std::nullopt;
        return inner_.top(board, limit);
    }
    bool healthy() override { return inner_.healthy(); }
    std::optional<int64_t> createPlayer(const std::string& n, const std::string& t,
                                        const std::string& at) override {
        return inner_.createPlayer(n, t, at);
    }
    std::optional<Player> playerByTokenHash(const std::string& t) override {
        return inner_.playerByTokenHash(t);
    }
    bool renamePlayer(int64_t p, const std::string& n) override { return inner_.renamePlayer(p, n); }
    std::optional<int64_t> createGame(int64_t p, uint64_t s, const std::string& at) override {
        return inner_.createGame(p, s, at);
    }
    std::optional<RankedGame> game(int64_t id) override { return inner_.game(id); }
    bool claimGame(int64_t id) override { return inner_.claimGame(id); }
    bool releaseGame(int64_t id) override { return inner_.releaseGame(id); }
    bool acceptGame(int64_t id, int64_t p, int64_t s, int64_t h, const std::string& at,
                    const std::string& prog, const std::string& rec) override {
        return inner_.acceptGame(id, p, s, h, at, prog, rec);
    }
    std::optional<std::vector<BoardEntry>> around(int b, int64_t g, int r, int64_t& rank) override {
        return inner_.around(b, g, r, rank);
    }
    std::optional<int64_t> rankOf(int b, int64_t g) override { return inner_.rankOf(b, g); }
    std::optional<std::vector<OwnEntry>> entriesOf(int64_t p, int l) override {
        return inner_.entriesOf(p, l);
    }
    std::optional<std::string> recordOf(int64_t g) override { return inner_.recordOf(g); }

  private:
    ScoreStore& inner_;
    std::mutex m_;
    std::condition_variable gate_;
    int calls_ = 0;
};

// The whole answer to `request` on a new connection to 127.0.0.1:`port`, sent at once by the
// caller's loop so that the readers come together: connected first, then written, then read.
class RawClient {
  public:
    explicit RawClient(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawClient() { close(fd_); }
    bool send(const std::string& request) {
        return connected_ && ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) ==
                                 static_cast<ssize_t>(request.size());
    }
    std::string answer() {
        std::string all;
        char buf[4096];
        for (ssize_t n; (n = recv(fd_, buf, sizeof buf, 0)) > 0;)
            all.append(buf, static_cast<std::size_t>(n));
        return all;
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

struct ForgottenBoardCase {
    const char* name;
    bool databaseFails;
    const char* status;  // every reader's answer
};

void PrintTo(const ForgottenBoardCase& c, std::ostream* os) { *os << c.name; }

class BoardCacheTest : public testing::TestWithParam<ForgottenBoardCase> {};

TEST_P(BoardCacheTest, ReadersOfAForgottenBoardShareOneReadBegunAfterTheWrite) {
    const ForgottenBoardCase& tc = GetParam();
    std::string dir = (fs::temp_directory_path() / "numora-board-cache-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    std::string error;
    auto sqlite = SqliteStore::open(dir + "/scores.sqlite", 8, error);
    ASSERT_TRUE(sqlite) << error;
    // One entry, whose player's name a rename through the service changes.
    const std::string token(64, 'a');
    const int64_t player = *sqlite->createPlayer("Before", hashPlayerToken(token), "t");
    const int64_t game = *sqlite->createGame(player, 1, "t");
    ASSERT_TRUE(sqlite->claimGame(game));
    ASSERT_TRUE(sqlite->acceptGame(game, player, 500, 9, "2026-12-25T10:00:00Z", "0.1.0", "{}"));

    GatedStore store(*sqlite);
    VerifierPool verifiers(VerifierPool::Options{});
    ScoresService::Limits limits;
    limits.boardCacheFor = std::chrono::hours(1);  // only a write makes the board old here
    ScoresService service(store, verifiers, limits, "0.1.0");
    ASSERT_TRUE(service.bind("127.0.0.1", 0));
    std::thread serving([&] { service.run(); });
    httplib::Client c("127.0.0.1", service.port());
    store.enough = 1;  // the first read goes through at once
    auto first = c.Get("/api/v1/leaderboards/0?limit=10");
    ASSERT_TRUE(first && first->status == 200);
    EXPECT_NE(first->body.find("\"Before\""), std::string::npos) << first->body;

    store.enough = 8;
    store.failTop = tc.databaseFails;
    const int readsBefore = store.topCalls();
    auto renamed = c.Put("/api/v1/players/me", {{"Authorization", "Bearer " + token}}, "{\"name\":\"After\"}",
                         "application/json");
    ASSERT_TRUE(renamed && renamed->status == 200) << (renamed ? renamed->body : "no answer");
    std::vector<std::unique_ptr<RawClient>> readers;
    for (int i = 0; i < 16; ++i) readers.push_back(std::make_unique<RawClient>(service.port()));
    const std::string read =
        "GET /api/v1/leaderboards/0?limit=10 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    for (auto& r : readers) ASSERT_TRUE(r->send(read));
    for (auto& r : readers) {
        const std::string answer = r->answer();
        EXPECT_EQ(answer.substr(0, 12), std::string("HTTP/1.1 ") + tc.status) << answer;
        if (!tc.databaseFails) {
            EXPECT_NE(answer.find("\"After\""), std::string::npos) << answer;
            EXPECT_EQ(answer.find("\"Before\""), std::string::npos) << "a board read before the write";
        }
    }
    EXPECT_EQ(store.topCalls() - readsBefore, 1) << "readers asked the database each for themselves";
    service.stop();
    serving.join();
    sqlite.reset();
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Cases, BoardCacheTest,
                         testing::Values(ForgottenBoardCase{"DatabaseAnswers", false, "200"},
                                         ForgottenBoardCase{"DatabaseDoesNotAnswer", true, "503"}),
                         [](const testing::TestParamInfo<ForgottenBoardCase>& info) {
                             return info.param.name;
                         });

}  // namespace
