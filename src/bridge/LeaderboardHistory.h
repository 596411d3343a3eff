#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace numora {

// When each leaderboard entry was made, beside the boards themselves (LocalLeaderboard, whose file
// holds only the values): "leaderboard-dates.json" in the data folder, written atomically, one list
// per board of {"value": N, "at": "2026-12-25T10:00:00Z"} in the order the games ended. Only what
// can still be on a board is kept. Entries older than this file have no date; a damaged file reads
// as empty (dates only are lost, never scores).
class LeaderboardHistory {
  public:
    static constexpr const char* kFileName = "leaderboard-dates.json";
    // At most this many records a board (ties at the tenth place can keep a few more than ten).
    static constexpr std::size_t kMaxRecords = 40;

    struct Record {
        long long value = 0;
        std::string at;  // UTC, ISO 8601
    };

    // Notes that a game put `value` on `board` now. `lowestKept` is the lowest value the board
    // still holds afterwards (records below it can never show again). False when the file could
    // not be written.
    bool record(int board, long long value, long long lowestKept);
    // The board's records, oldest first (read from the file the first time).
    std::vector<Record> records(int board);
    // The date of each of `entries` (a board, best first, ties oldest first) and which of them is
    // the latest game's; "" where no record is known, -1 when the latest is not among them.
    struct Dated {
        std::vector<std::string> dates;  // "2026-12-25", local time
        int latest = -1;
    };
    Dated date(int board, const std::vector<long long>& entries);

    // The clock (tests set their own).
    void setClock(std::function<std::time_t()> clock) { clock_ = std::move(clock); }

    static std::string filePath();

  private:
    void load();
    bool save() const;
    bool loaded_ = false;
    std::vector<Record> boards_[2];
    std::function<std::time_t()> clock_;
};

}  // namespace numora
