#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scores/ScoreStore.h"

namespace numora::scores {

// How both stores count and read the boards, written once: the statements are the same in
// PostgreSQL and SQLite but for how a numbered parameter is written ("$1" or "?1"). A board's
// column is one of two fixed names chosen by number, never outside text; every value goes as a
// parameter.
class BoardSql {
  public:
    // The count tables (by value, by value and block of 4096 games, by block of 64 values) filled
    // from the entries already there, when the tables are made: the first two, then the last.
    static constexpr const char* kFillValueAndBucketCounts =
        "INSERT INTO value_counts SELECT 0, score, COUNT(*) FROM entries GROUP BY score;"
        "INSERT INTO value_counts SELECT 1, highest, COUNT(*) FROM entries GROUP BY highest;"
        "INSERT INTO bucket_counts SELECT 0, score, game_id >> 12, COUNT(*) FROM entries GROUP BY score, "
        "game_id >> 12;"
        "INSERT INTO bucket_counts SELECT 1, highest, game_id >> 12, COUNT(*) FROM entries GROUP BY highest, "
        "game_id >> 12;";
    static constexpr const char* kFillCoarseCounts =
        "INSERT INTO coarse_counts SELECT 0, score >> 6, COUNT(*) FROM entries GROUP BY score >> 6;"
        "INSERT INTO coarse_counts SELECT 1, highest >> 6, COUNT(*) FROM entries GROUP BY highest >> 6;";

    // '$' for PostgreSQL, '?' for SQLite.
    explicit BoardSql(char marker) : marker_(marker) {}

    // board 0: "score", 1: "highest".
    static const char* column(int board);

    // The first entries of a board, best first, as (game, name, value, at); 1: the limit.
    std::string top(int board) const;
    // An entry's rank on a board, 1 first; 1: the game, 2: the board.
    std::string rank(int board) const;
    // One entry, as (game, name, value, at); 1: the game.
    std::string entry(int board) const;

    // What an accepted entry adds to the counts, in the same transaction as the entry: on each
    // board, its value, its value in its block of 4096 games, its block of 64 values.
    struct CountUpdate {
        std::string sql;
        std::vector<int64_t> params;  // 1, 2, ... in order
    };
    std::vector<CountUpdate> countUpdates(int64_t game, int64_t score, int64_t highest) const;

    // Runs one walk's statement, (game, name, value, at) rows appended to `into`; its parameters
    // are the entry's value, the entry's game when `withGame`, then `limit`. False when it failed.
    using WalkRunner =
        std::function<bool(const std::string& sql, bool withGame, int limit, std::vector<BoardEntry>& into)>;
    // The entries from `radius` above `mine` to `radius` below it, `mine` (rank set) among them,
    // ranks counted from it. The board is walked by its keys from the entry up and down (ties by
    // game first, then the next values), so no offset is counted through.
    std::optional<std::vector<BoardEntry>> around(int board, const BoardEntry& mine, int radius,
                                                  const WalkRunner& run) const;

  private:
    std::string param(int n) const;
    // A walk from the entry: fields, `where` (its parameters numbered from 1), `order`, a limit.
    std::string walk(int board, const std::string& where, const std::string& order, int params) const;

    char marker_;
};

}  // namespace numora::scores
