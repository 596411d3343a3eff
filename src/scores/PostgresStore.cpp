/*
 * Keeps players, ranked games and accepted entries in PostgreSQL through a pool of connections.
 * open connects, brings the tables up to date on the first connection and fills the pool; after
 * that a method leases a connection for its statements and gives it back on return. A game goes
 * from open to verifying in claimGame, then to accepted in acceptGame or back to open in
 * releaseGame. Board statements come from BoardSql, and most failures come back as false or an
 * empty optional.
 */
#include "scores/PostgresStore.h"

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

#include "scores/BoardSql.h"

namespace numora::scores {

namespace {

// Numbered migrations, applied in order at start, each once, under a lock so that several
// processes starting together apply each one once.
const std::string kMigrations[] = {
    // 1: players, ranked games, accepted entries and their records.
    "CREATE TABLE players (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY, token_hash TEXT NOT NULL "
    "UNIQUE,"
    " name TEXT NOT NULL, created_at TEXT NOT NULL);"
    "CREATE TABLE games (id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
    " player_id BIGINT NOT NULL REFERENCES players(id), seed TEXT NOT NULL, state TEXT NOT NULL,"
    " started_at TEXT NOT NULL);"
    "CREATE INDEX games_by_player ON games(player_id);"
    "CREATE TABLE entries (game_id BIGINT PRIMARY KEY REFERENCES games(id),"
    " player_id BIGINT NOT NULL REFERENCES players(id), score BIGINT NOT NULL, highest BIGINT NOT NULL,"
    " at TEXT NOT NULL, program TEXT NOT NULL, record TEXT NOT NULL);"
    "CREATE INDEX entries_by_score ON entries(score DESC, game_id);"
    "CREATE INDEX entries_by_highest ON entries(highest DESC, game_id);"
    "CREATE INDEX entries_by_player ON entries(player_id, game_id);",
    // 2: when a game was claimed for verifying, so that a claim left by a crashed process expires.
    "ALTER TABLE games ADD COLUMN claimed_at BIGINT NOT NULL DEFAULT 0;",
    // 3: counts of entries by block of 64 values, by value, and by value and block of 4096 game
    // numbers, kept with every accepted game: a rank is then a sum over a few hundred counts, not
    // a count over millions.
    std::string(
        "CREATE TABLE value_counts (board INTEGER NOT NULL, value BIGINT NOT NULL, n BIGINT NOT NULL,"
        " PRIMARY KEY (board, value) INCLUDE (n));"
        "CREATE TABLE bucket_counts (board INTEGER NOT NULL, value BIGINT NOT NULL, bucket BIGINT NOT NULL,"
        " n BIGINT NOT NULL, PRIMARY KEY (board, value, bucket) INCLUDE (n));") +
        BoardSql::kFillValueAndBucketCounts +
        "CREATE TABLE coarse_counts (board INTEGER NOT NULL, vbucket BIGINT NOT NULL, n BIGINT NOT NULL,"
        " PRIMARY KEY (board, vbucket) INCLUDE (n));" +
        BoardSql::kFillCoarseCounts,
};

// Processes that start together on one database only wait for each other if they ask for the same
// number, so it must not change between versions.
constexpr int64_t kMigrationLock = 0x6e756d6f7261;  // "numora"

// Must use PostgreSQL's marker, as the statements go to PQprepare as they are.
const BoardSql kBoards('$');

// A result that clears itself.
struct Result {
    PGresult* r = nullptr;
    explicit Result(PGresult* p) : r(p) {}
    ~Result() { PQclear(r); }
    Result(const Result&) = delete;
    // The source gives up its pointer, so that the result is cleared once and not by both objects.
    Result(Result&& o) noexcept : r(o.r) { o.r = nullptr; }
    bool ok() const {
        const ExecStatusType s = PQresultStatus(r);
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    }
    int rows() const { return PQntuples(r); }
    std::string text(int row, int col) const { return PQgetvalue(r, row, col); }
    // Reads a number from its text form, which is how run asks for results. A NULL field reads as
    // an empty text and so becomes 0.
    int64_t integer(int row, int col) const { return std::strtoll(PQgetvalue(r, row, col), nullptr, 10); }
    // The number of rows a statement touched. An UPDATE that matched nothing is still ok(), so
    // callers that need a row to have changed test this as well.
    int64_t changed() const { return std::strtoll(PQcmdTuples(r), nullptr, 10); }
};

}  // namespace

// One database session and the statements prepared in it. A lease gives it to one call at a time,
// so the map needs no lock of its own.
struct PostgresStore::Connection {
    PGconn* db = nullptr;
    std::map<std::string, std::string> prepared;  // text -> statement name
    ~Connection() {
        if (db) PQfinish(db);
    }
    // Runs a prepared statement (prepared on first use in this session) with text parameters.
    Result run(const std::string& sql, const std::vector<std::string>& params) {
        // The status reflects what earlier calls ran into and does not probe the server. The call
        // that meets a lost connection therefore fails, and the next one through here reconnects.
        if (PQstatus(db) != CONNECTION_OK) {
            PQreset(db);
            prepared.clear();  // a new session knows none of them
        }
        auto it = prepared.find(sql);
        if (it == prepared.end()) {
            // Names count up with the map: the first statement is s1, the next s2. A failed
            // prepare adds nothing to the map, so its name is used again and the statement is
            // tried afresh next time.
            const std::string name = "s" + std::to_string(prepared.size() + 1);
            Result p(PQprepare(db, name.c_str(), sql.c_str(), 0, nullptr));
            if (!p.ok()) {
                std::fprintf(stderr, "numora-scores: postgresql: %s", PQerrorMessage(db));
                return p;
            }
            it = prepared.emplace(sql, name).first;
        }
        // These pointers lead into the strings of params, which must stay unchanged until the
        // statement has run.
        std::vector<const char*> values;
        for (const std::string& p : params) values.push_back(p.c_str());
        // The last argument asks for results as text, which text() and integer() depend on.
        // Parameters go as text too, and the server works out their types from the statement.
        return Result(PQexecPrepared(db, it->second.c_str(), static_cast<int>(values.size()), values.data(),
                                     nullptr, nullptr, 0));
    }
    // Runs plain SQL, several statements at once if need be, as the migrations do. Unlike run it
    // does not reconnect, so a BEGIN or COMMIT is not moved unnoticed to a new session.
    bool exec(const char* sql) { return Result(PQexec(db, sql)).ok(); }
};

using Lease = ConnectionPool<PostgresStore::Connection>::Lease;

// Defined here because destroying the pool destroys its connections, and Connection is a complete
// type only in this file.
PostgresStore::~PostgresStore() = default;

std::unique_ptr<PostgresStore> PostgresStore::open(const std::string& url, int connections,
                                                   std::string& error) {
    std::unique_ptr<PostgresStore> store(new PostgresStore());
    store->url_ = url;
    // At least one connection is made even when zero or fewer are asked for; with an empty pool
    // the first lease would wait forever.
    for (int i = 0; i < std::max(1, connections); ++i) {
        auto c = std::make_unique<Connection>();
        c->db = PQconnectdb(url.c_str());
        if (!c->db || PQstatus(c->db) != CONNECTION_OK) {
            error = std::string("cannot connect to PostgreSQL: ") +
                    (c->db ? PQerrorMessage(c->db) : "out of memory");
            return nullptr;
        }
        c->exec("SET synchronous_commit = on");
        // Only the first connection migrates, before the others are opened, so they meet tables
        // that are already up to date.
        if (i == 0) {
            if (!c->exec("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)")) {
                error = std::string("cannot set up migrations: ") + PQerrorMessage(c->db);
                return nullptr;
            }
            const int known = static_cast<int>(std::size(kMigrations));
            // A migration's version is its place in the array plus one. New ones go at the end: an
            // entry moved or edited after it was applied would not run again on that database.
            for (int m = 0; m < known; ++m) {
                c->exec("BEGIN");
                // The lock lasts until the transaction ends, and the version is looked up only
                // once it is held. A second process thus waits here, then finds the row written by
                // the first and skips the migration.
                c->exec(("SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLock) + ")").c_str());
                Result have(PQexec(
                    c->db,
                    ("SELECT 1 FROM schema_migrations WHERE version = " + std::to_string(m + 1)).c_str()));
                if (have.ok() && have.rows() == 0) {
                    // The change and its version row share a transaction, so a migration is not
                    // left half applied or applied without being recorded.
                    if (!c->exec(kMigrations[m].c_str()) ||
                        !c->exec(("INSERT INTO schema_migrations VALUES (" + std::to_string(m + 1) + ")")
                                     .c_str())) {
                        // The message is taken before the rollback, since the next command on the
                        // connection replaces it.
                        error = "migration " + std::to_string(m + 1) + " failed: " + PQerrorMessage(c->db);
                        c->exec("ROLLBACK");
                        return nullptr;
                    }
                }
                if (!c->exec("COMMIT")) {
                    error = std::string("migration failed: ") + PQerrorMessage(c->db);
                    return nullptr;
                }
            }
            Result newer(PQexec(c->db, "SELECT max(version) FROM schema_migrations"));
            // With three migrations known, a stored version of 4 stops the start, as this program
            // does not know what that version changed.
            if (newer.ok() && newer.rows() == 1 && newer.integer(0, 0) > known) {
                error = "the database was made by a newer numora-scores";
                return nullptr;
            }
        }
        store->pool_.add(std::move(c));
    }
    return store;
}

bool PostgresStore::healthy() {
    Lease c(pool_);
    return c->run("SELECT 1", {}).ok();
}

// Empty when the statement fails, which includes a token hash that is already taken, as the column
// is unique.
std::optional<int64_t> PostgresStore::createPlayer(const std::string& name, const std::string& tokenHash,
                                                   const std::string& at) {
    Lease c(pool_);
    Result r = c->run("INSERT INTO players (token_hash, name, created_at) VALUES ($1, $2, $3) RETURNING id",
                      {tokenHash, name, at});
    if (!r.ok() || r.rows() != 1) return std::nullopt;
    return r.integer(0, 0);
}

std::optional<Player> PostgresStore::playerByTokenHash(const std::string& tokenHash) {
    Lease c(pool_);
    Result r = c->run("SELECT id, name FROM players WHERE token_hash = $1", {tokenHash});
    // An unknown token and a failed query both come back empty, so the caller cannot tell them
    // apart here.
    if (!r.ok() || r.rows() != 1) return std::nullopt;
    return Player{r.integer(0, 0), r.text(0, 1)};
}

bool PostgresStore::renamePlayer(int64_t player, const std::string& name) {
    Lease c(pool_);
    Result r = c->run("UPDATE players SET name = $1 WHERE id = $2", {name, std::to_string(player)});
    return r.ok() && r.changed() == 1;
}

// The seed is stored as decimal text because it uses all 64 bits: 18446744073709551615 does not
// fit a signed BIGINT. game() turns it back with stoull.
std::optional<int64_t> PostgresStore::createGame(int64_t player, uint64_t seed, const std::string& at) {
    Lease c(pool_);
    Result r = c->run(
        "INSERT INTO games (player_id, seed, state, started_at) VALUES ($1, $2, 'open', $3) RETURNING id",
        {std::to_string(player), std::to_string(seed), at});
    if (!r.ok() || r.rows() != 1) return std::nullopt;
    return r.integer(0, 0);
}

std::optional<RankedGame> PostgresStore::game(int64_t id) {
    Lease c(pool_);
    Result r = c->run("SELECT id, player_id, seed, state FROM games WHERE id = $1", {std::to_string(id)});
    if (!r.ok() || r.rows() != 1) return std::nullopt;
    return RankedGame{r.integer(0, 0), r.integer(0, 1), std::stoull(r.text(0, 2)), r.text(0, 3)};
}

// Test and change are one UPDATE, so when two processes claim the same open game, one changes the
// row and the other finds it verifying and gets false. A claim older than kClaimExpirySeconds can
// be taken over. The time is this process's clock, not the database's.
bool PostgresStore::claimGame(int64_t id) {
    Lease c(pool_);
    const std::string now = std::to_string(static_cast<int64_t>(std::time(nullptr)));
    Result r = c->run(
        "UPDATE games SET state = 'verifying', claimed_at = $2 WHERE id = $1 AND (state = 'open' OR "
        "(state = 'verifying' AND claimed_at < $2::BIGINT - $3::BIGINT))",
        {std::to_string(id), now, std::to_string(kClaimExpirySeconds)});
    return r.ok() && r.changed() == 1;
}

// The state test keeps an accepted game from being opened again. True means that the statement
// ran, even if no game was waiting to be released.
bool PostgresStore::releaseGame(int64_t id) {
    Lease c(pool_);
    return c
        ->run("UPDATE games SET state = 'open' WHERE id = $1 AND state = 'verifying'", {std::to_string(id)})
        .ok();
}

// Entry, state change and counts go into one transaction, so the boards do not show an entry that
// the counts lack. False means none of it was kept, for instance when the game already has an
// entry, as game_id is the primary key.
bool PostgresStore::acceptGame(int64_t id, int64_t player, int64_t score, int64_t highest,
                               const std::string& at, const std::string& program, const std::string& record) {
    Lease c(pool_);
    if (!c->exec("BEGIN")) return false;
    bool ok = c->run(
                   "INSERT INTO entries (game_id, player_id, score, highest, at, program, record) VALUES "
                   "($1, $2, $3, $4, $5, $6, $7)",
                   {std::to_string(id), std::to_string(player), std::to_string(score),
                    std::to_string(highest), at, program, record})
                  .ok();
    if (ok) {
        // The game must still be claimed. If it was released or accepted meanwhile no row changes,
        // and the rollback below takes the new entry out again.
        Result u = c->run("UPDATE games SET state = 'accepted' WHERE id = $1 AND state = 'verifying'",
                          {std::to_string(id)});
        ok = u.ok() && u.changed() == 1;
    }
    // The counts ranks are summed from, in the same transaction.
    for (const BoardSql::CountUpdate& u : kBoards.countUpdates(id, score, highest)) {
        // After a failure PostgreSQL refuses further statements in the transaction, so the
        // remaining counts are not tried. Games accepted at the same time touch their count rows
        // in the same order, which keeps them from deadlocking on those rows.
        if (!ok) break;
        std::vector<std::string> params;
        for (int64_t p : u.params) params.push_back(std::to_string(p));
        ok = c->run(u.sql, params).ok();
    }
    if (ok && c->exec("COMMIT")) return true;
    c->exec("ROLLBACK");
    return false;
}

std::optional<std::vector<BoardEntry>> PostgresStore::top(int board, int limit) {
    Lease c(pool_);
    // Rows arrive best first, so the place in the result gives the rank: row 0 is rank 1.
    Result r = c->run(kBoards.top(board), {std::to_string(limit)});
    if (!r.ok()) return std::nullopt;
    std::vector<BoardEntry> out;
    for (int i = 0; i < r.rows(); ++i)
        out.push_back({i + 1, r.integer(i, 0), r.text(i, 1), r.integer(i, 2), r.text(i, 3)});
    return out;
}

std::optional<int64_t> PostgresStore::rankOf(int board, int64_t game) {
    Lease c(pool_);
    Result r = c->run(kBoards.rank(board), {std::to_string(game), std::to_string(board)});
    // A game without an accepted entry gives no row, and so no rank.
    if (!r.ok() || r.rows() != 1) return std::nullopt;
    return r.integer(0, 0);
}

std::optional<std::vector<BoardEntry>> PostgresStore::around(int board, int64_t game, int radius,
                                                             int64_t& rank) {
    // rankOf takes its own lease, so it must run before this method takes one. With a single
    // connection in the pool, asking for a second while holding the first would wait forever.
    std::optional<int64_t> mineRank = rankOf(board, game);
    if (!mineRank) return std::nullopt;
    rank = *mineRank;
    Lease c(pool_);
    Result self = c->run(kBoards.entry(board), {std::to_string(game)});
    if (!self.ok() || self.rows() != 1) return std::nullopt;
    const BoardEntry mine{rank, game, self.text(0, 1), self.integer(0, 2), self.text(0, 3)};
    const std::string v = std::to_string(mine.value), g = std::to_string(game);
    return kBoards.around(
        board, mine, radius,
        [&](const std::string& sql, bool withGame, int n, std::vector<BoardEntry>& into) {
            // The order must match the numbers in the walk's statement: the value as $1, the game
            // as $2 when it is used, and the limit last.
            std::vector<std::string> params = {v};
            if (withGame) params.push_back(g);
            params.push_back(std::to_string(n));
            Result r = c->run(sql, params);
            if (!r.ok()) return false;
            // Ranks are left at 0 here; BoardSql::around fills them in by counting from the entry
            // in the middle.
            for (int i = 0; i < r.rows(); ++i)
                into.push_back({0, r.integer(i, 0), r.text(i, 1), r.integer(i, 2), r.text(i, 3)});
            return true;
        });
}

std::optional<std::vector<OwnEntry>> PostgresStore::entriesOf(int64_t player, int limit) {
    std::vector<OwnEntry> out;
    {
        // The lease ends with this block, so the connection is back in the pool before
        // rankOwnEntries runs and can be used for whatever it needs.
        Lease c(pool_);
        Result r = c->run(
            "SELECT game_id, score, highest, at FROM entries WHERE player_id = $1 ORDER BY game_id DESC "
            "LIMIT $2",
            {std::to_string(player), std::to_string(limit)});
        if (!r.ok()) return std::nullopt;
        // The two last fields start at 0 in each row, and the whole list then goes to
        // rankOwnEntries.
        for (int i = 0; i < r.rows(); ++i)
            out.push_back({r.integer(i, 0), r.integer(i, 1), r.integer(i, 2), r.text(i, 3), 0, 0});
    }
    rankOwnEntries(out);
    return out;
}

std::optional<std::string> PostgresStore::recordOf(int64_t game) {
    Lease c(pool_);
    Result r = c->run("SELECT record FROM entries WHERE game_id = $1", {std::to_string(game)});
    if (!r.ok() || r.rows() != 1) return std::nullopt;
    return r.text(0, 0);
}

}  // namespace numora::scores
