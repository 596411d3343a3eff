#pragma once

#include <string>
#include <vector>

namespace numora {

// The desktop's leaderboards, in place of a game network: the scores the game submits, kept in
// "leaderboard.json" in the data folder (written atomically; a damaged file reads as empty). Each
// board keeps its best kKept entries, highest first. The game submits its score to board 0 and the
// highest number it reached to board 1.
class LocalLeaderboard {
  public:
    static constexpr const char* kFileName = "leaderboard.json";
    static constexpr std::size_t kKept = 10;

    // Adds one entry and writes the file. False when the file could not be written (the entry is
    // then kept in memory only).
    bool submit(int board, long long score);
    // The board's entries, highest first (read from the file the first time).
    std::vector<long long> entries(int board);
    // The board as a few lines of text for the terminal.
    std::string describe(int board);

    // The file in the current writable folder.
    static std::string filePath();

  private:
    void load();
    bool loaded_ = false;
    std::vector<long long> boards_[2];
};

}  // namespace numora
