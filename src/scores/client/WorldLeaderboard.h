#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "bridge/LeaderboardSource.h"

namespace numora::scores {

// The world board as the leaderboard overlay shows it: the best ten of the scores server's board
// with the player's own entries marked and the player's own best place under them, and the
// player's display name, changed on the server (the existing rename route). In a window every
// request runs on a thread of its own and the overlay takes the answer at a later frame; headless,
// each is waited for, so that a test sees the same frames every run. A server that does not
// answer gives this computer's board with a note saying so.
class WorldLeaderboard : public LeaderboardSource {
  public:
    // `url`: "http://host:port"; `dataDir`: the data folder, ending with '/', where the player's
    // token is kept; `local`: this computer's board, shown when the server does not answer.
    WorldLeaderboard(std::string url, std::string dataDir, bool headless,
                     std::function<LeaderboardTable(int board)> local);
    ~WorldLeaderboard() override;
    WorldLeaderboard(const WorldLeaderboard&) = delete;
    WorldLeaderboard& operator=(const WorldLeaderboard&) = delete;

    static constexpr const char* kUnreachable = "Could not reach the world board";
    static constexpr const char* kLoading = "Loading...";

    LeaderboardTable open(int board) override;
    std::optional<LeaderboardTable> poll() override;
    std::string playerName() const override;
    void rename(const std::string& name) override;
    std::optional<std::string> pollRename() override;

  private:
    struct Fetched;  // a request's answer, shared with the thread that waits for it
    struct Renamed;
    void loadPlayer() const;
    LeaderboardTable finish(int board, const Fetched& fetched);
    void keepName(const std::string& name);

    std::string url_, dataDir_;
    bool headless_;
    std::function<LeaderboardTable(int)> local_;
    mutable bool loaded_ = false;
    mutable std::string token_, name_;
    std::map<int, LeaderboardTable> last_;  // the last world table of each board
    int board_ = 0;
    std::shared_ptr<Fetched> fetching_;
    std::shared_ptr<Renamed> renaming_;
    std::optional<std::string> refusedNow_;  // a name refused without asking the server
};

}  // namespace numora::scores
