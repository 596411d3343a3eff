/*
 * Keeps players, ranked games, accepted entries and the counts behind the ranks in one SQLite
 * file, reached through a pool of connections. open() sets up every connection and brings the
 * schema up to date on the first one before opening the next. An operation then leases a
 * connection, takes a cached statement from it by its SQL text, binds, steps and resets it. A game
 * goes from 'open' to 'verifying' in claimGame, and from there to 'accepted' in acceptGame or back
 * to 'open' in releaseGame. The board queries and count updates get their text from BoardSql.
 */
#include "scores/SqliteStore.h"

#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <map>

#include "scores/BoardSql.h"

namespace numora::scores {

namespace {

// Numbered migrations, applied in order at start, each once (PRAGMA user_version holds the last).
const std::string kMigrations[] = {
    // 1: players, ranked games, accepted entries and their records.
    "CREATE TABLE players (id INTEGER PRIMARY KEY, token_hash TEXT NOT NULL UNIQUE, name TEXT NOT NULL,"
    " created_at TEXT NOT NULL);"
    "CREATE TABLE games (id INTEGER PRIMARY KEY, player_id INTEGER NOT NULL REFERENCES players(id),"
    " seed TEXT NOT NULL, state TEXT NOT NULL, started_at TEXT NOT NULL);"
    "CREATE INDEX games_by_player ON games(player_id);"
    "CREATE TABLE entries (game_id INTEGER PRIMARY KEY REFERENCES games(id),"
    " player_id INTEGER NOT NULL REFERENCES players(id), score INTEGER NOT NULL, highest INTEGER NOT NULL,"
    " at TEXT NOT NULL, program TEXT NOT NULL, record TEXT NOT NULL);"
    "CREATE INDEX entries_by_score ON entries(score DESC, game_id);"
    "CREATE INDEX entries_by_highest ON entries(highest DESC, game_id);"
    "CREATE INDEX entries_by_player ON entries(player_id, game_id);",
    // 2: when a game was claimed for verifying, so that a claim left by a crashed process expires.
    "ALTER TABLE games ADD COLUMN claimed_at INTEGER NOT NULL DEFAULT 0;",
    // 3: counts of entries by block of 64 values, by value, and by value and block of 4096 game
    // numbers, kept with every accepted game: a rank is then a sum over a few hundred counts, not
    // a count over millions.
    // (Without rowid: the count is read from the key's own b-tree, one look-up fewer a row.)
    std::string(
        "CREATE TABLE value_counts (board INTEGER NOT NULL, value BIGINT NOT NULL, n BIGINT NOT NULL,"
        " PRIMARY KEY (board, value)) WITHOUT ROWID;"
        "CREATE TABLE bucket_counts (board INTEGER NOT NULL, value BIGINT NOT NULL, bucket BIGINT NOT NULL,"
        " n BIGINT NOT NULL, PRIMARY KEY (board, value, bucket)) WITHOUT ROWID;") +
        BoardSql::kFillValueAndBucketCounts +
        "CREATE TABLE coarse_counts (board INTEGER NOT NULL, vbucket BIGINT NOT NULL, n BIGINT NOT NULL,"
        " PRIMARY KEY (board, vbucket)) WITHOUT ROWID;" +
        BoardSql::kFillCoarseCounts,
};

const BoardSql kBoards('?');

}  // namespace

// One connection and its prepared statements, by their text.
struct SqliteStore::Connection {
    sqlite3* db = nullptr;
    std::map<std::string, sqlite3_stmt*> statements;
    // The statements go first: sqlite3_close() refuses with SQLITE_BUSY, and leaves the connection
    // open, while one of them is not finalised.
    ~Connection() {
        for (auto& [sql, st] : statements) sqlite3_finalize(st);
        if (db) sqlite3_close(db);
    }
    // Gives the statement cached under exactly this text, reset and with its bindings cleared, so
    // nothing of an earlier use shows through. One text has one statement per connection: a caller
    // must be done with its rows before asking for the same text again. A failed prepare gives
    // null and is not cached, so the next call tries again.
    sqlite3_stmt* prepare(const std::string& sql) {
        auto it = statements.find(sql);
        if (it != statements.end()) {
            sqlite3_reset(it->second);
            sqlite3_clear_bindings(it->second);
            return it->second;
        }
        sqlite3_stmt* st = nullptr;
        // The PERSISTENT flag tells SQLite that the statement will be kept for long, so that it
        // does not use up the small lookaside memory meant for short-lived ones.
        if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "numora-scores: sqlite: %s\n", sqlite3_errmsg(db));
            return nullptr;
        }
        statements.emplace(sql, st);
        return st;
    }
    // Runs all the statements in the text and stops at the first that fails. A transaction begun
    // in it may then still be open, so the caller has to roll back.
    bool exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
};

using Lease = ConnectionPool<SqliteStore::Connection>::Lease;

namespace {

// SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary such as
// std::to_string(seed) may be passed. Parameters count from 1, while columns in textAt() count
// from 0.
void bindText(sqlite3_stmt* st, int i, const std::string& s) {
    sqlite3_bind_text(st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// The text is fetched before its size, since the size is that of the converted text. It is copied
// because the pointer does not outlive the next step or reset. NULL reads as an empty string.
std::string textAt(sqlite3_stmt* st, int i) {
    const unsigned char* p = sqlite3_column_text(st, i);
    return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(st, i)) : std::string();
}

// Runs a statement to its end; true when it finished without an error.
bool runToEnd(sqlite3_stmt* st) {
    // Rows are thrown away. rc keeps the last step's result past the reset, which is needed so
    // that an idle connection does not go on holding a read snapshot or a lock.
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    sqlite3_reset(st);
    return rc == SQLITE_DONE;
}

}  // namespace

// Defined here because Connection is a complete type only in this file, and destroying the pool
// destroys connections.
SqliteStore::~SqliteStore() = default;

// Opens at least one connection, even for 0 or a negative count. On a failure `error` is set and
// null returned; the connections opened so far are closed by their destructors.
std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path, int connections, std::string& error) {
    std::unique_ptr<SqliteStore> store(new SqliteStore());
    for (int i = 0; i < std::max(1, connections); ++i) {
        auto c = std::make_unique<Connection>();
        // NOMUTEX leaves out SQLite's own lock on the connection, so only one thread at a time may
        // use it. Each operation keeps to that by holding a lease while it works.
        if (sqlite3_open_v2(path.c_str(), &c->db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            // A failed open mostly still gives a handle, which carries the message and is closed
            // by Connection's destructor; without memory for one it is null.
            error = "cannot open " + path + ": " + (c->db ? sqlite3_errmsg(c->db) : "out of memory");
            return nullptr;
        }
        // Waits up to 10 seconds for another connection's lock instead of failing at once, and
        // comes first so that it covers the switch to WAL too. The synchronous and foreign_keys
        // settings belong to the connection, not to the file, so each connection has to make them.
        sqlite3_busy_timeout(c->db, 10000);
        // The write-ahead log lets readers go on while one writer commits; FULL syncs the log at
        // every commit, so an answered "accepted" survives a crash or a power cut.
        if (!c->exec("PRAGMA journal_mode=WAL") || !c->exec("PRAGMA synchronous=FULL") ||
            !c->exec("PRAGMA foreign_keys=ON")) {
            error = std::string("cannot set up ") + path + ": " + sqlite3_errmsg(c->db);
            return nullptr;
        }
        // Only the first connection migrates; the others open on a finished schema. A new file has
        // user_version 0 and so gets every migration.
        if (i == 0) {
            int version = 0;
            sqlite3_stmt* st = c->prepare("PRAGMA user_version");
            if (st && sqlite3_step(st) == SQLITE_ROW) version = sqlite3_column_int(st, 0);
            if (st) sqlite3_reset(st);
            const int known = static_cast<int>(std::size(kMigrations));
            if (version > known) {
                error = path + " was made by a newer numora-scores (schema " + std::to_string(version) + ")";
                return nullptr;
            }
            // kMigrations[m] leads to version m + 1: a file at version 1 runs indexes 1 and 2 and
            // ends at 3. The number is written in the same transaction as the change, so a failed
            // migration leaves neither behind.
            for (int m = version; m < known; ++m) {
                const std::string sql = std::string("BEGIN IMMEDIATE;") + kMigrations[m] +
                                        "PRAGMA user_version=" + std::to_string(m + 1) + ";COMMIT;";
                if (!c->exec(sql.c_str())) {
                    // The message is taken before the ROLLBACK, which would replace it.
                    error = "migration " + std::to_string(m + 1) + " failed: " + sqlite3_errmsg(c->db);
                    c->exec("ROLLBACK");
                    return nullptr;
                }
            }
        }
        store->pool_.add(std::move(c));
    }
    return store;
}

bool SqliteStore::healthy() {
    Lease c(pool_);
    sqlite3_stmt* st = c->prepare("SELECT 1");
    return st && runToEnd(st);
}

std::optional<int64_t> SqliteStore::createPlayer(const std::string& name, const std::string& tokenHash,
                                                 const std::string& at) {
    Lease c(pool_);
    sqlite3_stmt* st = c->prepare("INSERT INTO players (token_hash, name, created_at) VALUES (?, ?, ?)");
    if (!st) return std::nullopt;
    bindText(st, 1, tokenHash);
    bindText(st, 2, name);
    bindText(st, 3, at);
    // A token hash that is already there breaks the UNIQUE rule and ends here, without a player.
    if (!runToEnd(st)) return std::nullopt;
    // SQLite keeps this id per connection, and the lease is still held, so no other thread's
    // insert can come between.
    return sqlite3_last_insert_rowid(c->db);
}

std::optional<Player> SqliteStore::playerByTokenHash(const std::string& tokenHash) {
    Lease c(pool_);
    sqlite3_stmt* st = c->prepare("SELECT id, name FROM players WHERE token_hash = ?");
    if (!st) return std::nullopt;
    bindText(st, 1, tokenHash);
    std::optional<Player> p;
    if (sqlite3_step(st) == SQLITE_ROW) p = Player{sqlite3_column_int64(st, 0), textAt(st, 1)};
    sqlite3_reset(st);
    return p;
}

bool SqliteStore::renamePlayer(int64_t player, const std::string& name) {
    Lease c(pool_);
    sqlite3_stmt* st = c->prepare("UPDATE players SET name = ? WHERE id = ?");
    if (!st) return false;
    bindText(st, 1, name);
    sqlite3_bind_int64(st, 2, player);
    // SQLite counts the rows matched, not those that differ: giving a player the same name again
    // is true, an unknown id is false.
    return runToEnd(st) && sqlite3_changes(c->db) == 1;
}

std::optional<int64_t> SqliteStore::createGame(int64_t player, uint64_t seed, const std::string& at) {
    Lease c(pool_);
    sqlite3_stmt* st =
        c->prepare("INSERT INTO games (player_id, seed, state, started_at) VALUES (?, ?, 'open', ?)");
    if (!st) return std::nullopt;
    sqlite3_bind_int64(st, 1, player);
    // Stored as text because the seed uses all 64 bits and SQLite's integers are signed:
    // 9223372036854775808 (2^63) would not fit. game() turns it back with stoull.
    bindText(st, 2, std::to_string(seed));
    bindText(st, 3, at);
    if (!runToEnd(st)) return std::nullopt;
    return sqlite3_last_insert_rowid(c->db);
}

std::optional<RankedGame> SqliteStore::game(int64_t id) {
    Lease c(pool_);
    sqlite3_stmt* st = c->prepare("SELECT id, player_id, seed, state FROM games WHERE id = ?");
    if (!st) return std::nullopt;
    sqlite3_bind_int64(st, 1, id);
    std::optional<RankedGame> g;
    if (sqlite3_step(st) == SQLITE_ROW) {
        g = RankedGame{sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1), std::stoull(textAt(st, 2)),
                       textAt(st, 3)};
    }
    sqlite3_reset(st);
    return g;
}

// Test and change are one UPDATE, so of two callers at once only one sees a changed row. A claim
// must be older than the expiry to be taken over: if that were 60 seconds, a claim made at 1000
// would hold at 1060 and fall at 1061.
bool SqliteStore::claimGame(int64_t id) {
    Lease c(pool_);
    sqlite3_stmt* st = c->prepare(
        "UPDATE games SET state = 'verifying', claimed_at = ?2 WHERE id = ?1 AND (state = 'open' OR "
        "(state = 'verifying' AND claimed_at < ?2 - ?3))");
    if (!st) return false;
    sqlite3_bind_int64(st, 1, id);
    sqlite3_bind_int64(st, 2, static_cast<int64_t>(std::time(nullptr)));
    sqlite3_bind_int64(st, 3, kClaimExpirySeconds);
    return runToEnd(st) && sqlite3_changes(c->db) == 1;
}

// True means that the statement ran, not that a game changed: one that is open or accepted stays
// as it is. claimed_at may keep its old value, since claimGame looks at it only for 'verifying'.
bool SqliteStore::releaseGame(int64_t id) {
    Lease c(pool_);
    sqlite3_stmt* st = c->prepare("UPDATE games SET state = 'open' WHERE id = ? AND state = 'verifying'");
    if (!st) return false;
    sqlite3_bind_int64(st, 1, id);
    return runToEnd(st);
}

bool SqliteStore::acceptGame(int64_t id, int64_t player, int64_t score, int64_t highest,
                             const std::string& at, const std::string& program, const std::string& record) {
    Lease c(pool_);
    // IMMEDIATE takes the write lock now, so any wait for another writer happens here and not
    // halfway through the changes.
    if (!c->exec("BEGIN IMMEDIATE")) return false;
    sqlite3_stmt* ins = c->prepare(
        "INSERT INTO entries (game_id, player_id, score, highest, at, program, record) VALUES (?, ?, ?, ?, "
        "?, ?, ?)");
    sqlite3_stmt* upd =
        c->prepare("UPDATE games SET state = 'accepted' WHERE id = ? AND state = 'verifying'");
    bool ok = ins && upd;
    if (ok) {
        sqlite3_bind_int64(ins, 1, id);
        sqlite3_bind_int64(ins, 2, player);
        sqlite3_bind_int64(ins, 3, score);
        sqlite3_bind_int64(ins, 4, highest);
        bindText(ins, 5, at);
        bindText(ins, 6, program);
        bindText(ins, 7, record);
        // game_id is the primary key of entries, so a second entry for the same game fails here.
        ok = runToEnd(ins);
    }
    if (ok) {
        sqlite3_bind_int64(upd, 1, id);
        // No changed row means that the game was not being verified; the entry inserted above is
        // then rolled back with the rest.
        ok = runToEnd(upd) && sqlite3_changes(c->db) == 1;
    }
    // The counts ranks are summed from, in the same transaction.
    for (const BoardSql::CountUpdate& u : kBoards.countUpdates(id, score, highest)) {
        if (!ok) break;
        // Updates may share one text: the last use has run to its end by now, and prepare() clears
        // its bindings.
        sqlite3_stmt* st = c->prepare(u.sql);
        ok = st != nullptr;
        if (!ok) break;
        for (std::size_t i = 0; i < u.params.size(); ++i)
            sqlite3_bind_int64(st, static_cast<int>(i) + 1, u.params[i]);
        ok = runToEnd(st);
    }
    if (ok && c->exec("COMMIT")) return true;
    // Reached also when COMMIT itself fails. A transaction left open would make the next BEGIN on
    // this pooled connection fail.
    c->exec("ROLLBACK");
    return false;
}

std::optional<std::vector<BoardEntry>> SqliteStore::top(int board, int limit) {
    Lease c(pool_);
    sqlite3_stmt* st = c->prepare(kBoards.top(board));
    if (!st) return std::nullopt;
    sqlite3_bind_int(st, 1, limit);
    std::vector<BoardEntry> out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        // The place is the row's position in the query's order: size() is 0 for the first row,
        // which gives 1.
        out.push_back({static_cast<int64_t>(out.size()) + 1, sqlite3_column_int64(st, 0), textAt(st, 1),
                       sqlite3_column_int64(st, 2), textAt(st, 3)});
    }
    sqlite3_reset(st);
    // An error partway gives no board at all, not a shortened one. A board without entries is an
    // empty list, not nullopt.
    if (rc != SQLITE_DONE) return std::nullopt;
    return out;
}

std::optional<int64_t> SqliteStore::rankOf(int board, int64_t game) {
    Lease c(pool_);
    sqlite3_stmt* st = c->prepare(kBoards.rank(board));
    if (!st) return std::nullopt;
    sqlite3_bind_int64(st, 1, game);
    sqlite3_bind_int(st, 2, board);
    std::optional<int64_t> rank;
    if (sqlite3_step(st) == SQLITE_ROW) rank = sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
    return rank;
}

std::optional<std::vector<BoardEntry>> SqliteStore::around(int board, int64_t game, int radius,
                                                           int64_t& rank) {
    // rankOf() takes a lease of its own and gives it back before the one below is taken, so this
    // call holds one connection at a time.
    std::optional<int64_t> r = rankOf(board, game);
    if (!r) return std::nullopt;
    rank = *r;
    Lease c(pool_);
    sqlite3_stmt* self = c->prepare(kBoards.entry(board));
    if (!self) return std::nullopt;
    sqlite3_bind_int64(self, 1, game);
    if (sqlite3_step(self) != SQLITE_ROW) {
        sqlite3_reset(self);
        return std::nullopt;
    }
    // Copied out before the reset, after which the columns can no longer be read.
    const BoardEntry mine{rank, game, textAt(self, 1), sqlite3_column_int64(self, 2), textAt(self, 3)};
    sqlite3_reset(self);
    return kBoards.around(board, mine, radius,
                          [&](const std::string& sql, bool withGame, int n, std::vector<BoardEntry>& into) {
                              sqlite3_stmt* st = c->prepare(sql);
                              if (!st) return false;
                              sqlite3_bind_int64(st, 1, mine.value);
                              if (withGame) sqlite3_bind_int64(st, 2, game);
                              // The count comes last, so its number depends on withGame: value,
                              // game, n are 1, 2, 3, and without the game value and n are 1 and 2.
                              // The rows get rank 0, as the query gives none.
                              sqlite3_bind_int(st, withGame ? 3 : 2, n);
                              while (sqlite3_step(st) == SQLITE_ROW)
                                  into.push_back({0, sqlite3_column_int64(st, 0), textAt(st, 1),
                                                  sqlite3_column_int64(st, 2), textAt(st, 3)});
                              sqlite3_reset(st);
                              return true;
                          });
}

std::optional<std::vector<OwnEntry>> SqliteStore::entriesOf(int64_t player, int limit) {
    std::vector<OwnEntry> out;
    {
        // The inner block gives the lease back before rankOwnEntries() runs, so no connection is
        // held during the ranking. Entries come newest game first, with their last two fields
        // still 0.
        Lease c(pool_);
        sqlite3_stmt* st = c->prepare(
            "SELECT game_id, score, highest, at FROM entries WHERE player_id = ? ORDER BY game_id DESC LIMIT "
            "?");
        if (!st) return std::nullopt;
        sqlite3_bind_int64(st, 1, player);
        sqlite3_bind_int(st, 2, limit);
        while (sqlite3_step(st) == SQLITE_ROW)
            out.push_back({sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1),
                           sqlite3_column_int64(st, 2), textAt(st, 3), 0, 0});
        sqlite3_reset(st);
    }
    rankOwnEntries(out);
    return out;
}

std::optional<std::string> SqliteStore::recordOf(int64_t game) {
    Lease c(pool_);
    sqlite3_stmt* st = c->prepare("SELECT record FROM entries WHERE game_id = ?");
    if (!st) return std::nullopt;
    sqlite3_bind_int64(st, 1, game);
    std::optional<std::string> r;
    if (sqlite3_step(st) == SQLITE_ROW) r = textAt(st, 0);
    sqlite3_reset(st);
    return r;
}

std::string SqliteStore::integrityCheck() {
    Lease c(pool_);
    sqlite3_stmt* st = c->prepare("PRAGMA integrity_check");
    std::string result;
    // Takes the first row only: SQLite answers a single "ok" for a sound file, or else a list of
    // problems. An empty result means that the check did not run.
    if (st && sqlite3_step(st) == SQLITE_ROW) result = textAt(st, 0);
    if (st) sqlite3_reset(st);
    return result;
}

}  // namespace numora::scores
