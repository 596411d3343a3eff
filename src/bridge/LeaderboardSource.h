#pragma once

#include <optional>
#include <string>

#include "bridge/LeaderboardTable.h"

namespace numora {

// A leaderboard that comes from elsewhere (the world board of a scores server): the overlay shows
// what `open` gives at once and asks each frame for what has come since, so a window never waits
// on the network for a frame. A headless source answers within `open` itself.
class LeaderboardSource {
  public:
    virtual ~LeaderboardSource() = default;

    // The table to show now for `board` (the last one fetched, or one that says it is loading);
    // a newer one is fetched meanwhile.
    virtual LeaderboardTable open(int board) = 0;
    // Once a frame while the table is shown: the fetched table when it has come, else nothing.
    virtual std::optional<LeaderboardTable> poll() = 0;

    // The player's display name on the board; empty when no name can be chosen.
    virtual std::string playerName() const = 0;
    // Asks for a new name; the answer comes through pollRename.
    virtual void rename(const std::string& name) = 0;
    // Once a frame while a name is asked for: empty when it was taken (playerName() is the new
    // one), else why not, in a few words; nothing while there is no answer yet.
    virtual std::optional<std::string> pollRename() = 0;
};

}  // namespace numora
