#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace numora::scores {

struct Player {
    int64_t id = 0;
    std::string name;
};

struct RankedGame {
    int64_t id = 0;
    int64_t player = 0;
    uint64_t seed = 0;
    std::string state;  // "open", "verifying", "accepted"
};

// One line of a board. Ranks follow the order of the board: the value, best first, and between
// equal values the game started first.
struct BoardEntry {
    int64_t rank = 0;
    int64_t game = 0;
    std::string name;
    int64_t value = 0;
    std::string at;  // when it was accepted, "YYYY-MM-DDTHH:MM:SSZ"
};

// One of a player's own accepted games, with its rank on both boards.
struct OwnEntry {
    int64_t game = 0;
    int64_t score = 0;
    int64_t highest = 0;
    std::string at;
    int64_t scoreRank = 0;
    int64_t highestRank = 0;
};

// What the service keeps: players (a name and the hash of the token the server gave them),
// ranked games (the seed dealt), and the accepted entries with the records they were verified
// from. SQLite (one file) or PostgreSQL (several service processes on one database). Every call
// is safe from several threads at once; a store answers false / nothing when the database fails.
class ScoreStore {
  public:
    virtual ~ScoreStore() = default;

    // Opens "PATH" (SQLite, created when missing) or "postgresql://..." and applies the numbered
    // migrations it has not yet. Null, with `error`, when it cannot.
    static std::unique_ptr<ScoreStore> open(const std::string& where, int connections, std::string& error);

    virtual bool healthy() = 0;
    virtual std::optional<int64_t> createPlayer(const std::string& name, const std::string& tokenHash,
                                                const std::string& at) = 0;
    virtual std::optional<Player> playerByTokenHash(const std::string& tokenHash) = 0;
    virtual bool renamePlayer(int64_t player, const std::string& name) = 0;

    virtual std::optional<int64_t> createGame(int64_t player, uint64_t seed, const std::string& at) = 0;
    virtual std::optional<RankedGame> game(int64_t id) = 0;
    // A claim older than this was left by a process that died verifying the game (no replay is
    // allowed to run this long): it may be claimed again.
    static constexpr int64_t kClaimExpirySeconds = 600;
    // "open" -> "verifying", only for one caller: a game is verified once at a time.
    virtual bool claimGame(int64_t id) = 0;
    // Back to "open" after a refusal or a failure to verify: the player may send it again.
    virtual bool releaseGame(int64_t id) = 0;
    // Stores the entry and marks the game accepted in one transaction, durable when it returns true.
    virtual bool acceptGame(int64_t id, int64_t player, int64_t score, int64_t highest, const std::string& at,
                            const std::string& program, const std::string& record) = 0;

    // board 0: score, 1: highest number.
    virtual std::optional<std::vector<BoardEntry>> top(int board, int limit) = 0;
    // The entries from `radius` above to `radius` below one game's, with that game's rank.
    virtual std::optional<std::vector<BoardEntry>> around(int board, int64_t game, int radius,
                                                          int64_t& rank) = 0;
    virtual std::optional<int64_t> rankOf(int board, int64_t game) = 0;
    virtual std::optional<std::vector<OwnEntry>> entriesOf(int64_t player, int limit) = 0;
    // The stored record of an accepted game (for a later re-verification).
    virtual std::optional<std::string> recordOf(int64_t game) = 0;

  protected:
    // Each entry's rank on both boards, read one by one (0 where it cannot be read).
    void rankOwnEntries(std::vector<OwnEntry>& entries);
};

}  // namespace numora::scores
