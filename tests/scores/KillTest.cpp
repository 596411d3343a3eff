// numora-scores killed with SIGKILL in the middle of bursts of submissions, round after round:
// every game it said it accepted is there after the restart, the database is sound, and no game
// is half-stored (an entry without its game accepted, or the reverse).
#include <sqlite3.h>

#include <atomic>
#include <future>
#include <random>

#include "ScoresServer.h"
#include "scores/PlayerToken.h"
#include "scores/SqliteStore.h"

namespace scorestest {
namespace {

constexpr int kRounds = 200;
constexpr int kBurst = 6;
constexpr int kPlayedGames = 8;

int64_t count(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    int64_t n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

TEST(ScoresKillTest, EveryAcknowledgedGameSurvivesAKillDuringABurst) {
    Scratch scratch;
    const std::string path = scratch.path() + "/scores.sqlite";
    std::string error;
    auto store = numora::scores::SqliteStore::open(path, 1, error);
    ASSERT_TRUE(store) << error;

    // Real games, played once; each round deals new games with their seeds straight into the database.
    std::vector<std::future<PlayedGame>> playing;
    for (int i = 0; i < kPlayedGames; ++i)
        playing.push_back(std::async(std::launch::async, [i] { return playRankedGame(7000 + i, {30000}); }));
    std::vector<std::string> bodies;
    for (auto& f : playing) {
        PlayedGame g = f.get();
        ASSERT_GE(g.score, 0);
        bodies.push_back(submissionBody(g.parts, g.score, g.highest));
    }
    const std::string token = numora::scores::newPlayerToken();
    auto player =
        store->createPlayer("Survivor", numora::scores::hashPlayerToken(token), "2026-12-25T10:00:00Z");
    ASSERT_TRUE(player);

    std::mt19937 random(25);
    std::vector<int64_t> acknowledged;
    ScoresServer server(path, {"--rate-per-minute", "1000000"});
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_GT(server.port(), 0);
        std::vector<std::future<int64_t>> burst;
        for (int k = 0; k < kBurst; ++k) {
            const int which = static_cast<int>(random() % kPlayedGames);
            auto game = store->createGame(*player, 7000 + which, "2026-12-25T10:00:00Z");
            ASSERT_TRUE(game);
            const int port = server.port();
            burst.push_back(std::async(std::launch::async, [port, game = *game, body = bodies[which], token] {
                httplib::Client c("127.0.0.1", port);
                c.set_read_timeout(30, 0);
                auto res = c.Post(("/api/v1/games/" + std::to_string(game) + "/submission").c_str(),
                                  {{"Authorization", "Bearer " + token}}, body, "application/json");
                return res && res->status == 201 ? game : int64_t{0};
            }));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 400));
        server.crash();
        for (auto& f : burst)
            if (const int64_t g = f.get()) acknowledged.push_back(g);
        server.start();
    }
    EXPECT_EQ(server.stop(), 0);
    // Some rounds must have had answers before the kill, or this proved nothing (how many
    // depends on the machine's load: the kill comes at a random moment of the burst).
    EXPECT_GE(acknowledged.size(), 10u);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    EXPECT_EQ(
        count(db,
              "SELECT COUNT(*) FROM entries e JOIN games g ON g.id = e.game_id WHERE g.state != 'accepted'"),
        0);
    EXPECT_EQ(count(db,
                    "SELECT COUNT(*) FROM games g WHERE g.state = 'accepted' AND NOT EXISTS "
                    "(SELECT 1 FROM entries e WHERE e.game_id = g.id)"),
              0);
    sqlite3_close(db);
    for (int64_t g : acknowledged) {
        auto record = store->recordOf(g);
        ASSERT_TRUE(record) << "game " << g << " was acknowledged and is gone";
        EXPECT_NE(record->find("numora-recording 1"), std::string::npos);
        EXPECT_EQ(store->game(g)->state, "accepted");
    }
}

}  // namespace
}  // namespace scorestest
