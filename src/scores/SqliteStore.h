#pragma once

#include <memory>
#include <string>

#include "scores/ConnectionPool.h"
#include "scores/ScoreStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace numora::scores {

// The store in one SQLite file: write-ahead log with synchronous=FULL, so a committed
// transaction is on the disk before the commit returns; a small pool of connections, each with
// its statements prepared once.
class SqliteStore : public ScoreStore {
  public:
    ~SqliteStore() override;
    static std::unique_ptr<SqliteStore> open(const std::string& path, int connections, std::string& error);

    bool healthy() override;
    std::optional<int64_t> createPlayer(const std::string& name, const std::string& tokenHash,
                                        const std::string& at) override;
    std::optional<Player> playerByTokenHash(const std::string& tokenHash) override;
    bool renamePlayer(int64_t player, const std::string& name) override;
    std::optional<int64_t> createGame(int64_t player, uint64_t seed, const std::string& at) override;
    std::optional<RankedGame> game(int64_t id) override;
    bool claimGame(int64_t id) override;
    bool releaseGame(int64_t id) override;
    bool acceptGame(int64_t id, int64_t player, int64_t score, int64_t highest, const std::string& at,
                    const std::string& program, const std::string& record) override;
    std::optional<std::vector<BoardEntry>> top(int board, int limit) override;
    std::optional<std::vector<BoardEntry>> around(int board, int64_t game, int radius,
                                                  int64_t& rank) override;
    std::optional<int64_t> rankOf(int board, int64_t game) override;
    std::optional<std::vector<OwnEntry>> entriesOf(int64_t player, int limit) override;
    std::optional<std::string> recordOf(int64_t game) override;

    // The database's own integrity check ("ok" when sound).
    std::string integrityCheck();

    struct Connection;

  private:
    SqliteStore() = default;

    ConnectionPool<Connection> pool_;
};

}  // namespace numora::scores
