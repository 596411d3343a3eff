#pragma once

#include <string>
#include <vector>

namespace numora {

// What the leaderboard screen over the game shows, whoever filled it (this computer's boards, or
// a world board's answer): a title naming the board, up to ten rows best first, and a note under
// them (where the board comes from, why another could not be had). No rows shows `emptyMessage`.
struct LeaderboardTable {
    struct Row {
        int rank = 0;
        std::string value;    // as it is shown ("1234")
        std::string date;     // as it is shown ("2026-12-25"); empty: none known
        bool marked = false;  // the player's most recent entry (on a world board: the player's own)
        std::string name;     // who played it, on a world board; shown in the date's place
    };

    std::string title;
    std::vector<Row> rows;
    std::string note;
    std::string emptyMessage;
    // The player's own place on a world board ("You: #57, 1234"); empty: none shown.
    std::string own;
};

}  // namespace numora
