/*
 * Builds the SQL text that reads and updates the two boards, and puts together the neighbours of
 * an entry. It runs nothing itself: a store executes the statements, binding values in the
 * numbered order they expect, and around reaches the database through the runner it is given.
 * Boards are ordered by value descending, then game number ascending, so the earlier game wins a
 * tie. A rank is summed from the count tables that countUpdates feeds, so the block sizes on both
 * sides must stay equal.
 */
#include "scores/BoardSql.h"

namespace numora::scores {

const char* BoardSql::column(int board) { return board == 1 ? "highest" : "score"; }

std::string BoardSql::param(int n) const { return marker_ + std::to_string(n); }

std::string BoardSql::top(int board) const {
    const std::string col = column(board);
    return "SELECT e.game_id, p.name, e." + col +
           ", e.at FROM entries e JOIN players p ON p.id = e.player_id ORDER BY e." + col +
           " DESC, e.game_id LIMIT " + param(1);
}

// For value 200 in game 5000 the sums take value blocks above 200 >> 6 = 3 (256 and up), the
// values 201 to 255, the same value in game blocks below 5000 >> 12 = 1, and then games 4096 to
// 4999 one by one. COALESCE turns the NULL that SUM gives over no rows into 0; without it the
// whole rank would become NULL.
std::string BoardSql::rank(int board) const {
    const std::string col = column(board);
    const std::string game = param(1), b = param(2);
    // Better blocks of values, better values of its block, equal values in earlier blocks of games,
    // then the earlier games of its own block.
    return "SELECT 1 + (SELECT COALESCE(SUM(n), 0) FROM coarse_counts WHERE board = " + b +
           " AND vbucket > (e." + col +
           " >> 6)) + (SELECT COALESCE(SUM(n), 0) FROM value_counts WHERE board = " + b + " AND value > e." +
           col + " AND value < (((e." + col +
           " >> 6) + 1) << 6)) + (SELECT COALESCE(SUM(n), 0) FROM bucket_counts WHERE board = " + b +
           " AND value = e." + col +
           " AND bucket < (e.game_id >> 12)) + (SELECT COUNT(*) FROM entries WHERE " + col + " = e." + col +
           " AND game_id >= ((e.game_id >> 12) << 12) AND game_id < e.game_id) FROM entries e WHERE "
           "e.game_id = " +
           game;
}

std::string BoardSql::entry(int board) const {
    return "SELECT e.game_id, p.name, e." + std::string(column(board)) +
           ", e.at FROM entries e JOIN players p ON p.id = e.player_id WHERE e.game_id = " + param(1);
}

// The shifts by 12 and 6 must match those in rank and in the fill statements. A score of 200 in
// game 5000 counts under value 200, block 1 of that value and value block 3 on board 0. The first
// entry of a key inserts a count of 1, later ones raise it.
std::vector<BoardSql::CountUpdate> BoardSql::countUpdates(int64_t game, int64_t score,
                                                          int64_t highest) const {
    std::vector<CountUpdate> updates;
    for (int64_t board = 0; board < 2; ++board) {
        const int64_t value = board == 0 ? score : highest;
        updates.push_back({"INSERT INTO value_counts (board, value, n) VALUES (" + param(1) + ", " +
                               param(2) +
                               ", 1) ON CONFLICT (board, value) DO UPDATE SET n = value_counts.n + 1",
                           {board, value}});
        updates.push_back(
            {"INSERT INTO bucket_counts (board, value, bucket, n) VALUES (" + param(1) + ", " + param(2) +
                 ", " + param(3) +
                 ", 1) ON CONFLICT (board, value, bucket) DO UPDATE SET n = bucket_counts.n + 1",
             {board, value, game >> 12}});
        updates.push_back({"INSERT INTO coarse_counts (board, vbucket, n) VALUES (" + param(1) + ", " +
                               param(2) +
                               ", 1) ON CONFLICT (board, vbucket) DO UPDATE SET n = coarse_counts.n + 1",
                           {board, value >> 6}});
    }
    return updates;
}

std::string BoardSql::walk(int board, const std::string& where, const std::string& order, int params) const {
    return "SELECT e.game_id, p.name, e." + std::string(column(board)) +
           ", e.at FROM entries e JOIN players p ON p.id = e.player_id " + where + " ORDER BY " + order +
           " LIMIT " + param(params + 1);
}

std::optional<std::vector<BoardEntry>> BoardSql::around(int board, const BoardEntry& mine, int radius,
                                                        const WalkRunner& run) const {
    const std::string col = "e." + std::string(column(board));
    auto collect = [&](const std::string& where, const std::string& order, bool withGame, int n,
                       std::vector<BoardEntry>& into) {
        // A side already filled, or a radius of 0, needs no statement and is no failure.
        if (n <= 0) return true;
        return run(walk(board, where, order, withGame ? 2 : 1), withGame, n, into);
    };
    // Above: the earlier games of the same value, then the better values; below: the later games
    // of the same value, then the lesser values. Each list runs outwards from the entry.
    std::vector<BoardEntry> above, below;
    // Order matters: the ties come first, and the second walk on a side asks only for what they
    // left. With radius 5 and 2 ties above, it asks for 3 better values.
    if (!collect("WHERE " + col + " = " + param(1) + " AND e.game_id < " + param(2), "e.game_id DESC", true,
                 radius, above) ||
        !collect("WHERE " + col + " > " + param(1), col + " ASC, e.game_id DESC", false,
                 radius - static_cast<int>(above.size()), above) ||
        !collect("WHERE " + col + " = " + param(1) + " AND e.game_id > " + param(2), "e.game_id ASC", true,
                 radius, below) ||
        !collect("WHERE " + col + " < " + param(1), col + " DESC, e.game_id ASC", false,
                 radius - static_cast<int>(below.size()), below))
        return std::nullopt;
    std::vector<BoardEntry> out;
    // The list above runs outwards, so it is written backwards to come out best first. With mine
    // at rank 10, above[1] gets rank 8 and is written before above[0] with rank 9.
    for (std::size_t i = above.size(); i-- > 0;) {
        above[i].rank = mine.rank - static_cast<int64_t>(i) - 1;
        out.push_back(above[i]);
    }
    out.push_back(mine);
    for (std::size_t i = 0; i < below.size(); ++i) {
        below[i].rank = mine.rank + static_cast<int64_t>(i) + 1;
        out.push_back(below[i]);
    }
    return out;
}

}  // namespace numora::scores
