// The rank of one entry among many (10 million: the figure the service must hold), on SQLite.
// The database is made once in the build folder (about a minute for 10 million) and kept.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <random>
#include <string>

#include "scores/SqliteStore.h"

namespace {

std::string databaseWith(int64_t entries) {
    const std::string path = "bench-scores-v4-" + std::to_string(entries) + ".sqlite";
    if (std::filesystem::exists(path)) return path;
    std::string error;
    { auto schema = numora::scores::SqliteStore::open(path, 1, error); }
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA foreign_keys=OFF; PRAGMA synchronous=OFF; BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "INSERT INTO players (id, token_hash, name, created_at) VALUES (1, 'h', 'Bench', 't')",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO entries (game_id, player_id, score, highest, at, program, record) "
                       "VALUES (?, 1, ?, ?, '2026-12-25T10:00:00Z', '0.1.0', '')",
                       -1, &st, nullptr);
    std::mt19937_64 random(10);
    // Scores like the bot's: a few thousand, spread; highest numbers 6 to 12.
    std::normal_distribution<double> score(6000, 2000);
    for (int64_t i = 1; i <= entries; ++i) {
        sqlite3_bind_int64(st, 1, i);
        sqlite3_bind_int64(st, 2, std::max<int64_t>(0, static_cast<int64_t>(score(random))));
        sqlite3_bind_int64(st, 3, 6 + static_cast<int64_t>(random() % 7));
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // Straight into the table: the counts ranks are summed from are made as the migration makes them.
    sqlite3_exec(
        db,
        "DELETE FROM value_counts; DELETE FROM bucket_counts; DELETE FROM coarse_counts;"
        "INSERT INTO coarse_counts SELECT 0, score >> 6, COUNT(*) FROM entries GROUP BY score >> 6;"
        "INSERT INTO coarse_counts SELECT 1, highest >> 6, COUNT(*) FROM entries GROUP BY highest >> 6;"
        "INSERT INTO value_counts SELECT 0, score, COUNT(*) FROM entries GROUP BY score;"
        "INSERT INTO value_counts SELECT 1, highest, COUNT(*) FROM entries GROUP BY highest;"
        "INSERT INTO bucket_counts SELECT 0, score, game_id >> 12, COUNT(*) FROM entries GROUP BY score, "
        "game_id >> 12;"
        "INSERT INTO bucket_counts SELECT 1, highest, game_id >> 12, COUNT(*) FROM entries GROUP BY highest, "
        "game_id >> 12;"
        "COMMIT; ANALYZE;",
        nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

void BM_RankSqlite(benchmark::State& state) {
    const int64_t entries = state.range(0);
    const int board = static_cast<int>(state.range(1));
    std::string error;
    auto store = numora::scores::SqliteStore::open(databaseWith(entries), 1, error);
    if (!store) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::mt19937_64 random(3);
    for (auto _ : state) {
        const int64_t game = 1 + static_cast<int64_t>(random() % static_cast<uint64_t>(entries));
        benchmark::DoNotOptimize(store->rankOf(board, game));
    }
}
BENCHMARK(BM_RankSqlite)
    ->Args({100000, 0})
    ->Args({10000000, 0})
    ->Args({10000000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
