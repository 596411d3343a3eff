#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "bridge/LeaderboardSource.h"
#include "scores/client/ScoresTransport.h"

namespace numora::scores {

// The world board as the leaderboard overlay shows it: the best ten of the scores server's board
// with the player's own entries marked and the player's own best place under them, and the
// player's display name, changed on the server (the existing rename route). The requests go
// through a ScoresTransport: the desktop's (HttplibTransport::forOverlay: on threads in a window,
// waited for headless, so that a test sees the same frames every run) or the page's fetch(). An
// answer that has not come when the overlay opens shows "Loading..." (or the last table of that
// board) until a later frame. A server that does not answer gives this computer's board with a
// note saying so.
class WorldLeaderboard : public LeaderboardSource {
  public:
    // `transport`: the scores server's, outliving this; `dataDir`: the data folder, ending with
    // '/', where the player's token is kept; `local`: this computer's board, shown when the
    // server does not answer.
    WorldLeaderboard(ScoresTransport& transport, std::string dataDir,
                     std::function<LeaderboardTable(int board)> local);
    // The same, owning its transport.
    WorldLeaderboard(std::unique_ptr<ScoresTransport> transport, std::string dataDir,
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
    void loadPlayer() const;
    LeaderboardTable unreachable(int board) const;
    LeaderboardTable finish(int board, const std::string& boardBody, const std::string& mineBody);
    void renamed(const ScoresAnswer& answer);
    void keepName(const std::string& name);

    std::unique_ptr<ScoresTransport> owned_;
    ScoresTransport& transport_;
    std::string dataDir_;
    std::function<LeaderboardTable(int)> local_;
    mutable bool loaded_ = false;
    mutable std::string token_, name_;
    std::map<int, LeaderboardTable> last_;  // the last world table of each board
    unsigned asking_ = 0;                   // answers to an earlier open() count for nothing
    std::optional<LeaderboardTable> fetched_;
    bool renaming_ = false;
    std::optional<std::string> refused_;  // the rename's answer: empty when taken, else why not
    // The transport's callbacks hold it weakly: a transport that outlives this drops them.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace numora::scores
