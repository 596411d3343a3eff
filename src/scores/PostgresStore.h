#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scores/ConnectionPool.h"
#include "scores/ScoreStore.h"

namespace numora::scores {

// The store in PostgreSQL, for several service processes on one database (behind any HTTP load
// balancer). A pool of connections, each preparing its statements once; a commit returns when
// the server has it in its log (synchronous_commit, the server's default, which we ask for).
class PostgresStore : public ScoreStore {
  public:
    ~PostgresStore() override;
    static std::unique_ptr<PostgresStore> open(const std::string& url, int connections, std::string& error);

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

    struct Connection;

  private:
    PostgresStore() = default;

    std::string url_;
    ConnectionPool<Connection> pool_;
};

}  // namespace numora::scores
