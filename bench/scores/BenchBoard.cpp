/*
 * Builds a benchmark board in two steps on one SQLite file: opening the store first puts the
 * schema in place, then a raw connection writes the rows and the count tables in a single
 * transaction. The counts are worked out from the finished entries, so they match whatever scores
 * were drawn.
 */
#include "BenchBoard.h"

#include <sqlite3.h>

#include "scores/BoardSql.h"
#include "scores/SqliteStore.h"

namespace numora::bench {

bool makeBoard(const std::string& path, int64_t entries, uint64_t seed,
               const std::function<int64_t(std::mt19937_64&)>& score, std::string& error) {
    if (!numora::scores::SqliteStore::open(path, 1, error)) return false;
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        error = "cannot open " + path;
        sqlite3_close(db);
        return false;
    }
    sqlite3_exec(db, "PRAGMA foreign_keys=OFF; PRAGMA synchronous=OFF; BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_exec(
        db, "INSERT INTO players (id, token_hash, name, created_at) VALUES (1, 'h', 'Bench Player', 't')",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO entries (game_id, player_id, score, highest, at, program, record) "
                       "VALUES (?, 1, ?, ?, '2026-12-25T10:00:00Z', '0.1.0', '')",
                       -1, &st, nullptr);
    // Score and highest number draw in turn from this one generator, so another draw in the loop
    // would change the rows after it.
    std::mt19937_64 random(seed);
    for (int64_t i = 1; i <= entries; ++i) {
        sqlite3_bind_int64(st, 1, i);
        sqlite3_bind_int64(st, 2, score(random));
        sqlite3_bind_int64(st, 3, 6 + static_cast<int64_t>(random() % 7));
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    const std::string counts = std::string(
                                   "DELETE FROM value_counts; DELETE FROM bucket_counts;"
                                   "DELETE FROM coarse_counts;") +
                               numora::scores::BoardSql::kFillValueAndBucketCounts +
                               numora::scores::BoardSql::kFillCoarseCounts + "COMMIT; ANALYZE;";
    const bool ok = sqlite3_exec(db, counts.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // Copied before the close, since the message belongs to the connection.
    if (!ok) error = sqlite3_errmsg(db);
    sqlite3_close(db);
    return ok;
}

}  // namespace numora::bench
